#include <QApplication>
#include <string>

#include "platform/framework.h"
#include "platform/window_bridge.h"

namespace {
Application* current = nullptr;
}

Application* CurrentApplication() { return current; }

struct Application::Impl {
  std::string name;
  TaskInfo task;
  // True while the message loop runs. The process can end from inside it
  // (the toolkit exits when the display connection breaks): the windows
  // then belong to a dead connection and are left to the system.
  bool inLoop = false;
};

Application::Application(const char* name, int& argc, char** argv)
    : impl_(std::make_unique<Impl>()) {
  impl_->name = name ? name : "";
  impl_->task = InitTask(argc, argv);
  current = this;
}

Application::~Application() {
  if (impl_->inLoop) {
    if (current == this) current = nullptr;
    return;
  }
  // Normally the main window is gone already; if Run never ended it, it
  // goes with the application.
  if (Window* window = MainWindow) {
    MainWindow = nullptr;
    delete window;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (current == this) current = nullptr;
}

const char* Application::Name() const { return impl_->name.c_str(); }
const TaskInfo* Application::Task() const { return &impl_->task; }

void Application::InitMainWindow() { MainWindow = new Window(nullptr, impl_->name.c_str()); }

int Application::Run() {
  InitMainWindow();
  if (!MainWindow || !MainWindow->Create()) {
    MessageBox(0, "The main window could not be created.", "Application Error", MB_OK | MB_ICONHAND);
    if (Window* window = MainWindow) {
      MainWindow = nullptr;
      delete window;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 255;
  }
  MainWindow->Show(impl_->task.showCommand);
  if (MainWindow) {
    impl_->inLoop = true;
    QApplication::exec();
    impl_->inLoop = false;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}

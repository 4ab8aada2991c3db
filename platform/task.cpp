#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/object_table.h"
#include "platform/system_font.h"
#include "platform/window_services.h"

namespace {

std::string programName = "program";

[[noreturn]] void NoDisplay(const char* reason) {
  std::fprintf(stderr, "%s: cannot start: no display to show windows on (%s).\n",
               programName.c_str(), reason);
  std::fflush(stderr);
  std::_Exit(255);
}

std::string RequestedPlatform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
  }
  const char* env = std::getenv("QT_QPA_PLATFORM");
  return env ? env : "";
}

// The X11 platform needs a display; say so plainly instead of letting the
// toolkit abort.
void CheckDisplay(int argc, char** argv) {
  std::string platform = RequestedPlatform(argc, argv);
  bool x11 = platform.empty() || platform.rfind("xcb", 0) == 0;
  if (!x11 || platform.find(';') != std::string::npos) return;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) NoDisplay("DISPLAY is not set");
}

// Any fatal message while the toolkit starts means the display could not be
// opened.
void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  QByteArray text = message.toLocal8Bit();
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", text.constData());
    const char* display = std::getenv("DISPLAY");
    std::string reason = std::string("the display ") + (display ? display : "") +
                         " cannot be opened";
    NoDisplay(reason.c_str());
  }
  std::fprintf(stderr, "%s\n", text.constData());
}

void ConfigureApplication() {
  QApplication::setQuitOnLastWindowClosed(false);
  // The classic look: the built-in Windows style on the 192 grey.
  if (QStyle* style = QStyleFactory::create("Windows")) QApplication::setStyle(style);
  QPalette palette = QApplication::style()->standardPalette();
  const QColor grey(192, 192, 192);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, grey);
    palette.setColor(group, QPalette::Button, grey);
  }
  QApplication::setPalette(palette);
  QApplication::setFont(SystemFont());
}

}  // namespace

TaskInfo InitTask(int& argc, char** argv) {
  if (!qApp) {
    if (argc > 0 && argv[0]) {
      const char* slash = std::strrchr(argv[0], '/');
      programName = slash ? slash + 1 : argv[0];
    }
    CheckDisplay(argc, argv);
    QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    // Lives for the whole process: windows may outlast any object that
    // could own it.
    new QApplication(argc, argv);
    qInstallMessageHandler(previous);
    ConfigureApplication();
  }
  return TaskInfo{platform_detail::kInstance, SW_SHOWNORMAL};
}

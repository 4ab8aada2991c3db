// The platform's own access to the framework objects' inner state.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/framework.h"

struct Window::Impl {
  enum class Kind { Plain, Control, Dialog };

  Window* self;
  Window* parent;
  std::string caption;
  Kind kind = Kind::Plain;
  HWND handle = 0;
  QPointer<QWidget> widget;
  std::vector<Window*> children;  // owned, in creation order
  std::map<int, Response> responses;
  bool destroying = false;
  // Controls: the id and the control's own set-up, run as its window is made.
  int id = 0;
  std::function<void()> ownSetup;
  // Dialogs: how the running dialog was ended.
  std::string templateName;
  bool ended = false;
  int endCode = 0;
};

struct WindowBridge {
  using WindowImpl = Window::Impl;
  static Window::Impl& Of(Window* window) { return *window->impl_; }
  static HWND Handle(Window* window) { return window->impl_->handle; }
  static void Paint(Window* window, HDC dc, const PaintInfo& info) { window->Paint(dc, info); }
  static void SetupWindow(Window* window) { window->SetupWindow(); }
  static void GetClassSettings(Window* window, ClassSettings& settings) {
    window->GetClassSettings(settings);
  }
  // A close request from the user: ask, then delete the window object.
  static void CloseRequest(Window* window) {
    if (window->CanClose()) delete window;
  }
  static void Ok(Dialog* dialog) { dialog->Ok(); }
  static void Cancel(Dialog* dialog) { dialog->Cancel(); }
  // Runs the parent's response for the child's id.
  static void Notify(Window* child, int code, int position);
  // Runs window's response for id, if it has one.
  static void Respond(Window* window, int id, int code, int position);
  // The widget a window paints into, made on first use.
  static QWidget* EnsureWidget(Window* window);
};

class Application;
// The application whose main window ends the message loop when it goes.
Application* CurrentApplication();

namespace platform_detail {

// Widgets that report to a framework object; the object clears owner when
// it goes, before the widget itself is deleted.
struct OwnedWidget {
  Window* owner = nullptr;
  virtual ~OwnedWidget() = default;
};

QWidget* MakeDialogWidget(Dialog* dialog, QWidget* parent);
// Gives a control its widget; when the parent window exists already, the
// control's window is made at once.
void AttachControl(Window* control, QWidget* widget, std::function<void()> ownSetup);
// Frame style to Qt window flags, for top-level windows and dialogs.
Qt::WindowFlags FrameFlags(std::uint32_t style, Qt::WindowFlags base);
// The client-area offset inside a classic frame of this style.
QPoint ClientOffset(std::uint32_t style);
QSize FrameExtra(std::uint32_t style);

}  // namespace platform_detail

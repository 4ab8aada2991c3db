#include <QApplication>
#include <algorithm>
#include <string>

#include "platform/accessible_objects.h"
#include "platform/classic_metrics.h"
#include "platform/drawing.h"
#include "platform/frame_host.h"
#include "platform/framework.h"
#include "platform/object_table.h"
#include "platform/qt_bridge.h"
#include "platform/resource_store.h"
#include "platform/text_1252.h"
#include "platform/title_bar_choice.h"
#include "platform/window_bridge.h"
#include "platform/window_widget.h"

using namespace platform_detail;

namespace platform_detail {

Qt::WindowFlags FrameFlags(std::uint32_t style, Qt::WindowFlags base) {
  Qt::WindowFlags flags = base | Qt::CustomizeWindowHint;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    flags |= Qt::WindowTitleHint;
  } else if (!(style & WS_THICKFRAME)) {
    flags |= Qt::FramelessWindowHint;
  }
  if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  // These two share their bits with WS_GROUP and WS_TABSTOP, which only
  // child windows carry.
  if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
  if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

QPoint ClientOffset(std::uint32_t style) {
  int border = (style & WS_THICKFRAME) ? classic::FrameWidth
               : (style & WS_BORDER)   ? classic::BorderWidth
                                       : 0;
  int top = (style & WS_CAPTION) == WS_CAPTION ? classic::CaptionHeight : border;
  return QPoint(border, top);
}

QSize FrameExtra(std::uint32_t style) {
  QPoint offset = ClientOffset(style);
  return QSize(2 * offset.x(), offset.y() + offset.x());
}

namespace {

void ForgetOwner(QWidget* widget) {
  // Only the framework's own connections, whose receiver is the widget:
  // others watch for its end (the accessibility cache drops the widget's
  // object when it is destroyed) and must hear of it.
  QObject::disconnect(widget, nullptr, widget, nullptr);
  if (auto* owned = dynamic_cast<OwnedWidget*>(widget)) owned->owner = nullptr;
  if (auto* painting = qobject_cast<WindowWidget*>(widget)) painting->owner = nullptr;
}

// Makes a child's window: handle, own set-up, place and visibility.
void CreateChildWindow(Window* child) {
  WindowBridge::WindowImpl& d = WindowBridge::Of(child);
  QWidget* widget = WindowBridge::EnsureWidget(child);
  if (d.handle || !widget) return;
  d.handle = RegisterWindow(widget, child);
  if (d.ownSetup) d.ownSetup();
  const CreationAttributes& a = child->Attr;
  int height = a.height;
  if (height == 0 && widget->inherits("QScrollBar")) {
    height = classic::ScrollBarSize;
  }
  widget->setGeometry(a.x, a.y, std::max(a.width, 0), std::max(height, 0));
  widget->setVisible(a.style & WS_VISIBLE);
  for (Window* grandchild : d.children) CreateChildWindow(grandchild);
}

// Classic keyboard focus for a child control: a click gives it the focus,
// Tab never does (the window has no dialog-style keyboard handling), and a
// control that is hidden while it holds its window's focus hands the focus
// to its parent, even while a box has the activation.
class ClickFocus : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Hide && widget->window()->focusWidget() == widget &&
        widget->parentWidget()) {
      widget->parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    return false;
  }
};

void UseClickFocus(QWidget* widget) {
  static ClickFocus* filter = new ClickFocus(qApp);
  widget->setFocusPolicy(Qt::ClickFocus);
  widget->installEventFilter(filter);
}

}  // namespace

void AttachControl(Window* control, QWidget* widget, std::function<void()> ownSetup) {
  WindowBridge::WindowImpl& d = WindowBridge::Of(control);
  d.widget = widget;
  d.ownSetup = std::move(ownSetup);
  UseClickFocus(widget);
  if (d.parent && WindowBridge::Of(d.parent).handle) CreateChildWindow(control);
}

}  // namespace platform_detail

QWidget* WindowBridge::EnsureWidget(Window* window) {
  Window::Impl& d = *window->impl_;
  if (d.widget) return d.widget;
  if (d.kind == Window::Impl::Kind::Control) return nullptr;  // set by the control
  QWidget* parentWidget = d.parent ? EnsureWidget(d.parent) : nullptr;
  if (d.kind == Window::Impl::Kind::Dialog) {
    d.widget = MakeDialogWidget(static_cast<Dialog*>(window), parentWidget ? parentWidget->window()
                                                                          : nullptr);
    return d.widget;
  }
  bool child = d.parent && (window->Attr.style & WS_CHILD);
  if (!child && DrawsOwnTitleBars()) {
    d.widget = new WindowWidget(window, new FrameHost(parentWidget), Qt::Widget);
  } else {
    d.widget = new WindowWidget(window, parentWidget, child ? Qt::Widget : Qt::Window);
  }
  return d.widget;
}

void WindowBridge::Notify(Window* child, int code, int position) {
  Window::Impl& d = *child->impl_;
  if (d.parent) Respond(d.parent, d.id, code, position);
}

void WindowBridge::Respond(Window* window, int id, int code, int position) {
  auto& responses = window->impl_->responses;
  auto it = responses.find(id);
  if (it == responses.end()) return;
  // A copy: the response may delete the window that holds it.
  Window::Response response = it->second;
  response(Message{id, code, position});
}

Window::Window(Window* parent, const char* caption) : impl_(std::make_unique<Impl>()) {
  impl_->self = this;
  impl_->parent = parent;
  impl_->caption = caption ? caption : "";
  if (parent) {
    parent->impl_->children.push_back(this);
    Attr = CreationAttributes{WS_CHILD | WS_VISIBLE, 0, 0, 100, 100};
  } else {
    Attr = CreationAttributes{WS_OVERLAPPEDWINDOW, 0, 0, 400, 300};
  }
}

Window::~Window() {
  Impl& d = *impl_;
  d.destroying = true;
  std::vector<Window*> children;
  children.swap(d.children);
  for (Window* child : children) delete child;
  // A dialog is not in its owner's child list, and may outlive the owner.
  if (d.parent && d.kind != Impl::Kind::Dialog && !d.parent->impl_->destroying) {
    auto& siblings = d.parent->impl_->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  if (d.handle) UnregisterWindow(d.handle);
  d.handle = 0;
  if (QWidget* widget = d.widget) {
    ForgetOwner(widget);
    QWidget* frame = FrameOf(widget);
    bool parentGoes = d.parent && d.kind != Impl::Kind::Dialog && d.parent->impl_->destroying &&
                      !frame->isWindow();
    if (!parentGoes) {
      // The widget may be in the middle of delivering the notification that
      // led here: it goes once control is back in the event loop.
      frame->hide();
      frame->deleteLater();
    }
  }
  Application* app = CurrentApplication();
  if (app && app->MainWindow == this) {
    app->MainWindow = nullptr;
    QCoreApplication::exit(0);
  }
}

HWND Window::HWindow() const { return impl_->handle; }
Window* Window::Parent() const { return impl_->parent; }
const char* Window::Caption() const { return impl_->caption.c_str(); }

bool Window::Create() {
  Impl& d = *impl_;
  if (d.handle) return true;
  if (d.kind == Impl::Kind::Control) {
    if (d.parent && d.parent->impl_->handle) CreateChildWindow(this);
    return d.handle != 0;
  }
  ClassSettings settings{CS_HREDRAW | CS_VREDRAW, 0, kArrowCursor, GetStockObject(WHITE_BRUSH)};
  GetClassSettings(settings);

  QWidget* widget = WindowBridge::EnsureWidget(this);
  if (!widget) return false;
  AdoptAccessible(widget);
  if (auto* painting = qobject_cast<WindowWidget*>(widget)) {
    auto* brush = Find<BrushObject>(settings.background);
    COLORREF colour = brush ? brush->colour : 0xFFFFFF;
    painting->background = QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    painting->classStyle = settings.style;
    painting->windowStyle = Attr.style;
    painting->Surface().fill(painting->background);
  }
  QWidget* frame = FrameOf(widget);
  if (frame->isWindow()) {
    auto* host = qobject_cast<FrameHost*>(frame);
    if (host) {
      AdoptAccessible(host);
      host->SetStyle(Attr.style);
    } else {
      widget->setWindowFlags(FrameFlags(Attr.style, Qt::Window));
    }
    frame->setWindowTitle(FromWindows1252(impl_->caption.c_str()));
    if (Find<IconObject>(settings.icon)) {
      // Read once the event loop runs, while the window system puts the
      // window up: reading it first would delay the first frame.
      QMetaObject::invokeMethod(
          frame,
          [frame, handle = settings.icon] {
            if (auto* icon = Find<IconObject>(handle)) frame->setWindowIcon(IconPicture(*icon));
          },
          Qt::QueuedConnection);
    }
    // The frame size maps to the client area with the classic metrics; the
    // client area sits where a classic frame at (x, y) would put it. A
    // frame drawn here has the classic size itself.
    QPoint offset = ClientOffset(Attr.style);
    QSize extra = FrameExtra(Attr.style);
    QSize client(std::max(Attr.width - extra.width(), 1), std::max(Attr.height - extra.height(), 1));
    if (host) {
      host->setGeometry(QRect(QPoint(Attr.x, Attr.y), client + extra));
      widget->setGeometry(QRect(offset, client));
    } else {
      widget->setGeometry(QRect(QPoint(Attr.x, Attr.y) + offset, client));
    }
    if (!(Attr.style & WS_THICKFRAME)) frame->setFixedSize(frame->size());
    // Once active, the frame window itself has the keyboard focus, not one
    // of its controls, until a click gives it to one.
    widget->setFocus(Qt::OtherFocusReason);
  } else {
    widget->setGeometry(Attr.x, Attr.y, std::max(Attr.width, 1), std::max(Attr.height, 1));
  }
  d.handle = RegisterWindow(widget, this);
  for (Window* child : d.children) CreateChildWindow(child);
  SetupWindow();
  if (d.handle && (Attr.style & WS_VISIBLE)) frame->show();
  return d.handle != 0;
}

void Window::Show(int command) {
  if (impl_->handle) ShowWindow(impl_->handle, command);
}

void Window::GetClassSettings(ClassSettings&) {}
void Window::SetupWindow() {}
void Window::Paint(HDC, const PaintInfo&) {}

bool Window::CanClose() {
  for (Window* child : impl_->children) {
    if (!child->CanClose()) return false;
  }
  return true;
}

void Window::BindResponse(int childId, Response response) {
  impl_->responses[childId] = std::move(response);
}

Control::Control(Window* parent, int id, const char* text, int x, int y, int width, int height)
    : Window(parent, text) {
  impl_->kind = Impl::Kind::Control;
  impl_->id = id;
  Attr = CreationAttributes{WS_CHILD | WS_VISIBLE | WS_GROUP | WS_TABSTOP, x, y, width, height};
}

int Control::Id() const { return impl_->id; }

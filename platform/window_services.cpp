#include "platform/window_services.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <chrono>

#include "platform/classic_metrics.h"
#include "platform/classic_style.h"
#include "platform/frame_host.h"
#include "platform/object_table.h"
#include "platform/qt_bridge.h"
#include "platform/text_1252.h"
#include "platform/title_bar_choice.h"
#include "platform/window_bridge.h"
#include "platform/window_frame.h"
#include "platform/window_widget.h"

using namespace platform_detail;

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
      QScreen* screen = qApp ? QGuiApplication::primaryScreen() : nullptr;
      if (!screen) return 0;
      // Logical pixels, not device pixels: at a ratio of 2, a screen 3840 pixels wide reports
      // 1920.
      QRect area = screen->geometry();
      return index == SM_CXSCREEN ? area.width() : area.height();
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return classic::ScrollBarSize;
    case SM_CYCAPTION:
      return classic::CaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
      return classic::BorderWidth;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return classic::FrameWidth;
    default:
      return 0;
  }
}

bool ShowWindow(HWND window, int command) {
  QWidget* widget = FrameOf(WidgetOf(window));
  if (!widget) return false;
  bool wasVisible = widget->isVisible();
  switch (command) {
    case SW_HIDE:
      widget->hide();
      break;
    case SW_SHOWMINIMIZED:
      widget->showMinimized();
      break;
    default:
      if (widget->isWindow() && widget->isMinimized()) {
        widget->showNormal();
      } else {
        widget->show();
      }
      break;
  }
  return wasVisible;
}

bool IsWindowVisible(HWND window) {
  QWidget* widget = WidgetOf(window);
  return widget && widget->isVisible();
}

bool IsWindowEnabled(HWND window) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return false;
  // A painting window has its own input flag beside Qt's enabled state; either one being false
  // makes the answer false.
  if (auto* painting = qobject_cast<WindowWidget*>(widget)) {
    if (!painting->inputEnabled) return false;
  }
  return widget->isEnabled();
}

void InvalidateRect(HWND window, const RECT* rect, bool erase) {
  auto* widget = qobject_cast<WindowWidget*>(WidgetOf(window));
  if (!widget) return;
  // RECT leaves out its right and bottom edges while this QRect constructor includes both corners:
  // left 0, right 10 must become columns 0 to 9.
  QRect area = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                    : widget->rect();
  widget->Invalidate(area, erase);
}

HCURSOR LoadCursor(HINSTANCE instance, int id) {
  if (instance) return 0;  // the program has no cursor resources
  switch (id) {
    case IDC_ARROW:
      return kArrowCursor;
    case IDC_WAIT:
      return kWaitCursor;
    default:
      return 0;
  }
}

namespace {
HCURSOR currentCursor = kArrowCursor;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = currentCursor;
  if (cursor == currentCursor || !qApp) {
    currentCursor = cursor;
    return previous;
  }
  // Qt stacks override cursors, so all are popped first. The arrow then sets none, leaving each
  // widget's own cursor in view.
  auto* shape = Find<CursorObject>(cursor);
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  if (!shape) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
  } else if (shape->id == IDC_WAIT) {
    // The override reaches the windows at once and the display connection
    // is flushed with it, so it shows while no events are processed.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  currentCursor = cursor;
  return previous;
}

std::uint32_t GetTickCount() {
  using namespace std::chrono;
  // The count wraps after 2^32 ms, about 49.7 days. Unsigned subtraction still gives the right
  // interval: from 4294967290 to 4 is 10 ms.
  return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetDesktopEntryName(const char* name) {
  if (!qApp) return;
  const QString entry = QString::fromUtf8(name ? name : "");
  // Wayland's app id, and X11's desktop-file property where Qt sets one;
  // elsewhere on X11 docks match the window's class, which is the
  // application's name.
  QGuiApplication::setDesktopFileName(entry);
  QCoreApplication::setApplicationName(entry);
}

namespace {

class NativeWindowWhenShown : public QObject {
 public:
  explicit NativeWindowWhenShown(QWidget& widget) { widget.installEventFilter(this); }
  WId window = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (QWindow* native = static_cast<QWidget*>(watched)->windowHandle()) window = native->winId();
    }
    return false;
  }
};

}  // namespace

namespace {

// The framework top-level window that widget is, or lies in.
WindowWidget* TopLevelWindowWidget(QWidget* widget) {
  for (; widget; widget = widget->parentWidget()) {
    auto* painting = qobject_cast<WindowWidget*>(widget);
    if (painting && FrameOf(painting)->isWindow()) return painting;
    if (widget->isWindow()) break;
  }
  return nullptr;
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, unsigned flags) {
  if (!qApp) return 0;
  QWidget* ownerWidget = WidgetOf(owner);
  QWidget* parent = ownerWidget ? ownerWidget->window() : nullptr;
  QMessageBox box(parent);
  box.setWindowTitle(caption ? FromWindows1252(caption) : QString("Error"));
  box.setText(FromWindows1252(text));
  box.setTextFormat(Qt::PlainText);
  // A line of the text as tall as in the buttons, on every toolkit version.
  if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    label->setMinimumHeight(TextLineHeight(label->fontMetrics()));
  }
  // Screen readers speak the box's question when it opens.
  box.setAccessibleName(box.windowTitle());
  box.setAccessibleDescription(box.text());
  switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  // The buttons' own words: a desktop's would bring its mnemonics and
  // translations.
  QPushButton* ok = box.addButton(QMessageBox::Ok);
  ok->setText(QStringLiteral("OK"));
  QPushButton* cancel = nullptr;
  if ((flags & MB_TYPEMASK) == MB_OKCANCEL) {
    cancel = box.addButton(QMessageBox::Cancel);
    cancel->setText(QStringLiteral("Cancel"));
  }
  box.setDefaultButton(ok);
  // The focus lands on OK as the box opens, and screen readers read what
  // has the focus: the button carries the question too.
  ok->setAccessibleDescription(box.text());
  box.setEscapeButton(cancel ? cancel : ok);
  box.setWindowModality(Qt::ApplicationModal);
  if (!parent || (flags & MB_SYSTEMMODAL)) {
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
  if (DrawsOwnTitleBars()) {
    // A classic message box's frame: a caption with the system menu box.
    constexpr std::uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    box.setWindowFlag(Qt::FramelessWindowHint, true);
    const QPoint client = ClientOffset(style);
    box.setContentsMargins(client.x(), client.y(), client.x(), client.x());
    WindowFrame::Add(&box, style);
  }
  // The box's native window as shown (the toolkit may make a new one once
  // it is hidden); asked for only once it is shown, as asking makes one.
  NativeWindowWhenShown shown(box);
  box.exec();
  // The caller may go on at once without processing events (a file run):
  // the owner's pixels under the box go back on the screen now, as the
  // classic system put back the pixels it had saved under a box.
  if (auto* under = TopLevelWindowWidget(ownerWidget)) {
    under->ShowSavedUnder(box.frameGeometry(), box.geometry(), shown.window);
  }
  return box.clickedButton() == cancel && cancel ? IDCANCEL : IDOK;
}

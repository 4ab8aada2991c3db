/*
 * Holds a client widget and a drawn frame inside a frameless window, and hands the client the
 * host's size and close requests. The style last given to SetStyle sets the minimum size, the
 * frame and where the client lies after a resize.
 */
#include "platform/frame_host.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>

#include "platform/handles.h"
#include "platform/window_bridge.h"
#include "platform/window_frame.h"

namespace platform_detail {

FrameHost::FrameHost(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {}

void FrameHost::SetStyle(std::uint32_t style) {
  style_ = style;
  // Sized down to nothing, the client area keeps a pixel.
  setMinimumSize(FrameExtra(style) + QSize(1, 1));
  delete frame_;
  frame_ = WindowFrame::Add(this, style);
}

QWidget* FrameHost::Client() const {
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Windows parented to the host are its children too, so they are passed over along with the
    // frame.
    if (widget && widget != frame_ && !widget->isWindow()) return widget;
  }
  return nullptr;
}

void FrameHost::resizeEvent(QResizeEvent* event) {
  if (QWidget* client = Client()) {
    client->setGeometry(QRect(ClientOffset(style_), event->size() - FrameExtra(style_)));
  }
  QWidget::resizeEvent(event);
}

void FrameHost::closeEvent(QCloseEvent* event) {
  // The client decides, as it does for a window of its own.
  if (QWidget* client = Client()) {
    QCloseEvent asked;
    QCoreApplication::sendEvent(client, &asked);
    // A client that refuses keeps the host open; with no client the event stays as it came.
    event->setAccepted(asked.isAccepted());
  }
}

void FrameHost::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  UndoMaximising(this, style_, event);
}

void UndoMaximising(QWidget* window, std::uint32_t style, QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && window->isWindow() && !(style & WS_MAXIMIZEBOX) &&
      (window->windowState() & Qt::WindowMaximized)) {
    // Queued, so the state changes after this event is handled; the call is dropped if window is
    // destroyed first.
    QMetaObject::invokeMethod(
        window, [window] { window->setWindowState(window->windowState() & ~Qt::WindowMaximized); },
        Qt::QueuedConnection);
  }
}

QWidget* FrameOf(QWidget* widget) {
  if (!widget) return nullptr;
  if (auto* host = qobject_cast<FrameHost*>(widget->parentWidget())) return host;
  return widget;
}

}  // namespace platform_detail

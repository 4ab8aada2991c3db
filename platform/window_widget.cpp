#include "platform/window_widget.h"

#include <QAbstractNativeEventFilter>
#include <QBackingStore>
#include <QChildEvent>
#include <QCloseEvent>
#include <QEventLoop>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <QtMath>
#include <cstring>

#include "platform/frame_host.h"
#include "platform/framework.h"
#include "platform/object_table.h"
#include "platform/window_bridge.h"

namespace platform_detail {

namespace {

// The exposed part of the window, in its own coordinates. The toolkit
// deprecates the accessor in favour of paint events, but a widget with a
// retained surface gets no paint event for an exposure: this is the only
// place the region is given.
QRegion ExposedRegion(const QExposeEvent* event) {
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  return event->region();
  QT_WARNING_POP
}

// A client surface of the given logical size at the screen's device pixel
// ratio: above 1 it holds the screen's pixels, so that what is drawn into it
// is drawn at the screen's resolution.
QImage NewSurface(QSize logical, qreal ratio, const QColor& background) {
  QImage image(QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)),
               QImage::Format_RGB32);
  image.setDevicePixelRatio(ratio);
  image.fill(background);
  return image;
}

}  // namespace

WindowWidget::WindowWidget(Window* owner, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), owner(owner) {
  // Every pixel comes from the surface; Qt need not clear anything.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  surface_ = QImage(1, 1, QImage::Format_RGB32);
  surface_.fill(background);
}

HWND WindowWidget::Handle() const { return owner ? WindowBridge::Handle(owner) : 0; }

void WindowWidget::Invalidate(const QRegion& region, bool erase) {
  QRegion clipped = region.intersected(rect());
  if (clipped.isEmpty()) return;
  invalid_ += clipped;
  if (erase) erase_ += clipped;
  update(clipped);
}

void WindowWidget::ShowNow(const QRect& rect) {
  QRect area = rect.intersected(this->rect());
  if (area.isEmpty() || !isVisible()) return;
  if (inPaintEvent_) {
    // Drawn from inside a paint: shown when this paint or the next one
    // copies the surface.
    update(area);
    return;
  }
  // Redrawing pixels the screen already shows would still cost a round
  // trip to the display server for each release.
  // (At a ratio above 1 nothing shown is recorded: the whole area goes.)
  const QImage& surface = Surface();
  QRect changed = surface.devicePixelRatio() == 1.0 ? shown_.Differing(surface, area) : area;
  if (changed.isEmpty()) return;
  showingNow_ = true;
  repaint(changed);
  showingNow_ = false;
  // Qt may have painted pending areas from the surface along the way; ask
  // again for the ones still waiting for Paint.
  if (!invalid_.isEmpty()) update(invalid_);
}

void WindowWidget::ShowSaved(const QRect& rect) {
  shown_.Forget(rect);
  ShowNow(rect);
}

namespace {

// The head of an X11 ReparentNotify event, as the display connection hands
// it over: the window manager gives a window back to the root once it has
// taken its frame away.
struct [[gnu::packed]] ReparentNotifyHead {
  std::uint8_t responseType;
  std::uint8_t pad;
  std::uint16_t sequence;
  std::uint32_t event;
  std::uint32_t window;
  std::uint32_t parent;
};
static_assert(sizeof(ReparentNotifyHead) == 16);
constexpr std::uint8_t XReparentNotify = 21;

class FrameGone : public QAbstractNativeEventFilter {
 public:
  FrameGone(WId window, QEventLoop& loop) : window_(window), loop_(loop) {}
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    ReparentNotifyHead head;
    std::memcpy(&head, message, sizeof head);
    if ((head.responseType & 0x7f) == XReparentNotify && head.window == window_) loop_.quit();
    return false;
  }

 private:
  const WId window_;
  QEventLoop& loop_;
};

}  // namespace

void WindowWidget::ShowSavedUnder(const QRect& frame, const QRect& client, WId window) {
  if (frame != client && QGuiApplication::platformName() == QLatin1String("xcb")) {
    QEventLoop loop;
    FrameGone gone(window, loop);
    QCoreApplication::instance()->installNativeEventFilter(&gone);
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::instance()->removeNativeEventFilter(&gone);
  }
  ShowSaved(QRect(mapFromGlobal(frame.topLeft()), frame.size()));
}

void WindowWidget::ServePaintRequest() {
  Surface();
  QRegion area = invalid_;
  QRegion erase = erase_.intersected(area);
  invalid_ = QRegion();
  erase_ = QRegion();
  if (!erase.isEmpty()) {
    QPainter painter(&surface_);
    for (const QRect& r : erase) painter.fillRect(r, background);
  }
  if (!owner) return;
  QRect bounds = area.boundingRect();
  PaintInfo info{RECT{std::int16_t(bounds.left()), std::int16_t(bounds.top()),
                      std::int16_t(bounds.right() + 1), std::int16_t(bounds.bottom() + 1)},
                 !erase.isEmpty()};
  DeviceContext dc;
  dc.kind = DeviceContext::Kind::Paint;
  dc.window = Handle();
  dc.pen = kStockBlackPen;
  dc.clip = area;
  HDC handle = AddObject(dc);
  WindowBridge::Paint(owner, handle, info);
  RemoveObject(handle);
}

void WindowWidget::paintEvent(QPaintEvent* event) {
  Surface();
  if (surface_.devicePixelRatio() != devicePixelRatioF()) MatchScreenRatio();
  QRegion region = event->region();
  if (!showingNow_ && !invalid_.isEmpty()) {
    QRegion served = invalid_;
    inPaintEvent_ = true;
    ServePaintRequest();
    inPaintEvent_ = false;
    QRegion outside = served.subtracted(region);
    if (!outside.isEmpty()) update(outside);
  }
  QPainter painter(this);
  if (surface_.devicePixelRatio() == 1.0) {
    for (const QRect& r : region) painter.drawImage(r.topLeft(), surface_, r);
  } else {
    // The surface's pixels are the screen's: copied one for one.
    painter.setClipRegion(region);
    painter.drawImage(QPoint(0, 0), surface_);
  }
  if (PaintsScreen(painter)) {
    if (surface_.devicePixelRatio() == 1.0) {
      shown_.Record(surface_, region);
    } else {
      shown_.ForgetAll();
    }
  }
}

void WindowWidget::MatchScreenRatio() {
  // On a screen of another ratio everything is drawn again at its
  // resolution, as after a change of size that redraws the whole window.
  const QSize logical = surface_.deviceIndependentSize().toSize();
  surface_ = NewSurface(logical, devicePixelRatioF(), background);
  shown_.ForgetAll();
  invalid_ += rect();
  erase_ += rect();
}

// grab() sends paint events too, into a picture of its own; only a paint
// into the window's backing store changes what the screen shows.
bool WindowWidget::PaintsScreen(QPainter& painter) {
  QBackingStore* store = backingStore();
  QPaintEngine* engine = painter.paintEngine();
  return store && engine && engine->paintDevice() == store->paintDevice();
}

QImage& WindowWidget::Surface() {
  if (sizePending_) GrowSurface();
  return surface_;
}

void WindowWidget::GrowSurface() {
  sizePending_ = false;
  QImage grown = NewSurface(size(), devicePixelRatioF(), background);
  {
    QPainter painter(&grown);
    painter.drawImage(0, 0, surface_);
  }
  surface_ = grown;
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
  QSize old = surface_.deviceIndependentSize().toSize();
  QSize now = event->size();
  if (now.isEmpty()) return;
  if (!sized_ || sizePending_) {
    // The first size (a later one before the surface has it): whatever the
    // placeholder held is erased, and all of it painted before it is shown.
    if (!sized_) QMetaObject::invokeMethod(this, [this] { Surface(); }, Qt::QueuedConnection);
    sized_ = true;
    sizePending_ = true;
    Invalidate(rect(), true);
    return;
  }
  if (now == old && surface_.devicePixelRatio() == devicePixelRatioF()) return;
  GrowSurface();
  bool wider = now.width() != old.width() && (classStyle & CS_HREDRAW);
  bool taller = now.height() != old.height() && (classStyle & CS_VREDRAW);
  if (wider || taller) {
    Invalidate(rect(), true);
  } else {
    Invalidate(QRegion(rect()).subtracted(QRect(QPoint(0, 0), old)), true);
  }
}

void WindowWidget::hideEvent(QHideEvent* event) {
  shown_.ForgetAll();
  QWidget::hideEvent(event);
}

void WindowWidget::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (!event->child()->isWidgetType()) return;
  if (event->added()) event->child()->installEventFilter(this);
  if (event->removed()) event->child()->removeEventFilter(this);
}

bool WindowWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == NativeWindow() && event->type() == QEvent::Expose) {
    // In its host's coordinates where the host draws a frame round it.
    Exposed(ExposedRegion(static_cast<QExposeEvent*>(event)).translated(-mapTo(window(), QPoint(0, 0))));
    return false;
  }
  // A child shown, hidden, moved or resized changes the screen over this
  // window's pixels behind Paint's back: forget what was shown there.
  auto* child = qobject_cast<QWidget*>(watched);
  if (child && child->parentWidget() == this) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
        shown_.Forget(child->geometry());
        break;
      case QEvent::Move:
        shown_.Forget(QRegion(child->geometry()) +
                      QRect(static_cast<QMoveEvent*>(event)->oldPos(), child->size()));
        break;
      case QEvent::Resize:
        shown_.Forget(QRegion(child->geometry()) +
                      QRect(child->pos(), static_cast<QResizeEvent*>(event)->oldSize()));
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WindowWidget::Exposed(const QRegion& region) {
  // The window system shows the retained surface again; the classic window
  // erases the exposed part with its class background and paints it anew,
  // so whatever a response drew that Paint does not draw goes there. The
  // toolkit paints the pending request right after this, before it puts the
  // exposed part on the screen.
  QWindow* native = NativeWindow();
  if (!isVisible() || !native || !native->isExposed()) return;
  shown_.Forget(region);
  Invalidate(region, true);
}

QWindow* WindowWidget::NativeWindow() const {
  QWidget* frame = FrameOf(const_cast<WindowWidget*>(this));
  return frame->isWindow() ? frame->windowHandle() : nullptr;
}

void WindowWidget::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) Invalidate(rect(), true);
  // Exposures reach the native window, not the widget.
  if (QWindow* native = NativeWindow()) native->installEventFilter(this);
  QWidget::showEvent(event);
}

void WindowWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  UndoMaximising(this, windowStyle, event);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // The framework decides: it asks the window and deletes the object.
  event->ignore();
  if (owner && inputEnabled) WindowBridge::CloseRequest(owner);
}

}  // namespace platform_detail

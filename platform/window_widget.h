// The Qt widget behind a framework window that paints: it keeps the
// window's client surface and serves paint requests from it.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>

#include "platform/handles.h"
#include "platform/shown_pixels.h"

class QWindow;
class Window;

namespace platform_detail {

class WindowWidget : public QWidget {
  Q_OBJECT

 public:
  WindowWidget(Window* owner, QWidget* parent, Qt::WindowFlags flags);

  // Cleared when the framework object goes, before the widget does.
  Window* owner;
  // The client surface, at the screen's device pixel ratio; sizes and
  // positions are logical.
  QImage& Surface();
  QColor background = Qt::white;
  std::uint32_t classStyle = 0;
  std::uint32_t windowStyle = 0;
  bool inputEnabled = true;

  // Adds region to the paint request; erase marks it for erasing first.
  void Invalidate(const QRegion& region, bool erase);
  // Puts what the surface holds in rect on screen now, without serving
  // paint requests and without processing events. Only the part that
  // differs from what the screen shows is sent; when nothing differs the
  // screen is left alone.
  void ShowNow(const QRect& rect);
  // A window that covered rect (another window's, say a closed box's) has
  // gone: the surface is put back there now, as the pixels saved under it,
  // without a paint request and without processing events.
  void ShowSaved(const QRect& rect);
  // The same for a window that has just been hidden, with its frame (and
  // client area) on the screen and its native window. Where a window
  // manager framed it, the frame is its to take away: that is awaited
  // first (for half a second at most), processing no input.
  void ShowSavedUnder(const QRect& frame, const QRect& client, WId window);
  // The window system reports region of the window exposed: it is erased
  // and painted again.
  void Exposed(const QRegion& region);

  HWND Handle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The top-level window that shows this one: its own, or its host's;
  // none for a child window.
  QWindow* NativeWindow() const;
  void ServePaintRequest();
  // Remakes the surface at the screen's device pixel ratio, to be painted
  // anew.
  void MatchScreenRatio();
  bool PaintsScreen(QPainter& painter);

  // Brings the surface to the widget's size, keeping what it holds.
  void GrowSurface();

  QImage surface_;
  // The window's first size is given to its surface once the event loop
  // runs, while the window system puts the window up: allocating it there
  // keeps it out of the way of the first frame. Anything that uses the
  // surface before then gets it at once.
  bool sized_ = false;
  bool sizePending_ = false;
  QRegion invalid_;
  QRegion erase_;
  bool showingNow_ = false;
  bool inPaintEvent_ = false;
  ShownPixels shown_;
};

}  // namespace platform_detail

// The Qt widget behind a framework window that paints: it keeps the
// window's client surface and serves paint requests from it.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <cstdint>

#include "platform/handles.h"

class Window;

namespace platform_detail {

class WindowWidget : public QWidget {
  Q_OBJECT

 public:
  WindowWidget(Window* owner, QWidget* parent, Qt::WindowFlags flags);

  // Cleared when the framework object goes, before the widget does.
  Window* owner;
  QImage surface;
  QColor background = Qt::white;
  std::uint32_t classStyle = 0;
  std::uint32_t windowStyle = 0;
  bool inputEnabled = true;

  // Adds region to the paint request; erase marks it for erasing first.
  void Invalidate(const QRegion& region, bool erase);
  // Puts what the surface holds in rect on screen now, without serving
  // paint requests and without processing events.
  void ShowNow(const QRect& rect);

  HWND Handle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void ServePaintRequest();

  QRegion invalid_;
  QRegion erase_;
  bool showingNow_ = false;
  bool inPaintEvent_ = false;
};

}  // namespace platform_detail

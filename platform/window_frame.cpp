#include "platform/window_frame.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QWindow>

#include "platform/classic_look.h"
#include "platform/handles.h"
#include "platform/system_font.h"
#include "platform/window_bridge.h"

namespace platform_detail {

namespace {

// The classic default colours of the frame.
constexpr QRgb kActiveCaption = 0xFF000080;
constexpr QRgb kInactiveCaption = 0xFFFFFFFF;
constexpr QRgb kActiveCaptionText = 0xFFFFFFFF;
constexpr QRgb kInactiveCaptionText = 0xFF000000;
constexpr QRgb kBorder = 0xFFC0C0C0;
constexpr QRgb kLine = 0xFF000000;
constexpr QRgb kFace = 0xFFC0C0C0;
constexpr QRgb kShadow = 0xFF808080;
constexpr QRgb kHighlight = 0xFFFFFFFF;

// A box of the caption bar, as wide as the bar is high. A button to
// assistive tools, with its name and the Press action.
class CaptionBox : public QAbstractButton {
 public:
  enum class Kind { Menu, Minimise };

  CaptionBox(Kind kind, QWidget* frame) : QAbstractButton(frame), kind_(kind) {
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(kind == Kind::Menu ? QStringLiteral("System Menu") : QStringLiteral("Minimize"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), QColor(kFace));
    if (kind_ == Kind::Menu) {
      // The bar of the system menu box, with its shadow.
      const int x = (w - 13) / 2, y = (h - 3) / 2;
      p.fillRect(x + 1, y + 1, 13, 3, QColor(kShadow));
      p.setPen(QColor(kLine));
      p.drawRect(x, y, 12, 2);
      p.fillRect(x + 1, y + 1, 11, 1, QColor(kHighlight));
      return;
    }
    const bool down = isDown();
    // Raised, or pressed in.
    p.setPen(QColor(down ? kShadow : kHighlight));
    p.drawLine(0, 0, w - 2, 0);
    p.drawLine(0, 0, 0, h - 2);
    p.setPen(QColor(down ? kHighlight : kShadow));
    p.drawLine(1, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 1, w - 1, h - 1);
    if (!down) {
      p.drawLine(2, h - 2, w - 2, h - 2);
      p.drawLine(w - 2, 2, w - 2, h - 2);
    }
    // The arrow pointing down: 7 pixels wide, 4 high.
    const int shift = down ? 1 : 0;
    const int x = (w - 7) / 2 + shift, y = (h - 4) / 2 + shift;
    for (int row = 0; row < 4; ++row) p.fillRect(x + row, y + row, 7 - 2 * row, 1, QColor(kLine));
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // A double click on the system menu box closes the window.
    if (kind_ == Kind::Menu && event->button() == Qt::LeftButton) {
      window()->close();
      return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
  }

 private:
  const Kind kind_;
};

void OpenSystemMenu(QWidget* box, std::uint32_t style) {
  QWidget* window = box->window();
  QMenu menu(box);
  KeepClassic(&menu);
  if (style & WS_MINIMIZEBOX) {
    menu.addAction(QStringLiteral("Minimize"), window, [window] { window->showMinimized(); });
    menu.addSeparator();
  }
  menu.addAction(QStringLiteral("Close\tAlt+F4"), window, [window] { window->close(); });
  menu.exec(box->mapToGlobal(QPoint(0, box->height())));
}

}  // namespace

WindowFrame* WindowFrame::Add(QWidget* window, std::uint32_t style) {
  auto* frame = new WindowFrame(window, style);
  frame->lower();
  frame->show();
  return frame;
}

WindowFrame::WindowFrame(QWidget* window, std::uint32_t style) : QWidget(window), style_(style) {
  setMouseTracking(true);
  setAttribute(Qt::WA_NoSystemBackground);
  if (style & WS_SYSMENU) {
    auto* box = new CaptionBox(CaptionBox::Kind::Menu, this);
    // Opened once the press is handled, not inside it: an assistive tool's
    // Press is answered before the menu waits for a choice.
    connect(box, &QAbstractButton::pressed, this, [box, style] {
      QMetaObject::invokeMethod(
          box,
          [box, style] {
            // A Close chosen there may end the window, and the box with it.
            QPointer<QAbstractButton> alive(box);
            OpenSystemMenu(box, style);
            if (alive) alive->setDown(false);
          },
          Qt::QueuedConnection);
    });
    menuBox_ = box;
    // The menu's Close key, which no window manager binds here.
    auto* close = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window);
    connect(close, &QShortcut::activated, window, [window] { window->close(); });
  }
  if (style & WS_MINIMIZEBOX) {
    auto* box = new CaptionBox(CaptionBox::Kind::Minimise, this);
    connect(box, &QAbstractButton::clicked, window, [window] { window->showMinimized(); });
    minimiseBox_ = box;
  }
  window->installEventFilter(this);
  Fit();
}

QRect WindowFrame::Caption() const {
  const QPoint client = ClientOffset(style_);
  // Between the side borders, under the top line and over the line that
  // closes the bar.
  return QRect(client.x(), 1, width() - 2 * client.x(), client.y() - 2);
}

void WindowFrame::Fit() {
  QWidget* window = parentWidget();
  setGeometry(window->rect());
  const QPoint client = ClientOffset(style_);
  setMask(QRegion(rect()).subtracted(QRect(client, window->size() - FrameExtra(style_))));
  const QRect bar = Caption();
  if (menuBox_) menuBox_->setGeometry(bar.left(), bar.top(), bar.height(), bar.height());
  if (minimiseBox_) minimiseBox_->setGeometry(bar.right() + 1 - bar.height(), bar.top(), bar.height(), bar.height());
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget()) {
    switch (event->type()) {
      case QEvent::Resize:
        Fit();
        break;
      case QEvent::WindowTitleChange:
      case QEvent::ActivationChange:
        update();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WindowFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPoint client = ClientOffset(style_);
  const int w = width(), h = height();
  p.fillRect(rect(), QColor(kBorder));
  p.setPen(QColor(kLine));
  p.drawRect(0, 0, w - 1, h - 1);
  // The line round the caption bar and client area, inside a sizing border.
  if (client.x() > 1) p.drawRect(client.x() - 1, 0, w - 2 * client.x() + 1, h - client.x());
  p.drawLine(client.x(), client.y() - 1, w - client.x() - 1, client.y() - 1);

  QRect bar = Caption();
  const bool active = window()->isActiveWindow();
  p.fillRect(bar, QColor(active ? kActiveCaption : kInactiveCaption));
  if (menuBox_) {
    bar.setLeft(menuBox_->geometry().right() + 1);
    p.drawLine(bar.left(), bar.top(), bar.left(), bar.bottom());
    bar.setLeft(bar.left() + 1);
  }
  if (minimiseBox_) {
    bar.setRight(minimiseBox_->geometry().left() - 1);
    p.drawLine(bar.right(), bar.top(), bar.right(), bar.bottom());
    bar.setRight(bar.right() - 1);
  }
  p.setFont(SystemFont());
  p.setPen(QColor(active ? kActiveCaptionText : kInactiveCaptionText));
  const QString title = p.fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, bar.width() - 4);
  p.drawText(bar, Qt::AlignCenter | Qt::TextSingleLine, title);
}

Qt::Edges WindowFrame::EdgesAt(QPoint point) const {
  if (!(style_ & WS_THICKFRAME)) return {};
  const int border = ClientOffset(style_).x();
  // The corners reach a caption's height along each side, as the classic
  // sizing border's do.
  const int corner = ClientOffset(style_).y();
  const int w = width(), h = height();
  const int x = point.x(), y = point.y();
  const bool onBorder = x < border || x >= w - border || y < 1 || y >= h - border;
  if (!onBorder) return {};
  Qt::Edges edges;
  if (x < corner) edges |= Qt::LeftEdge;
  if (x >= w - corner) edges |= Qt::RightEdge;
  if (y < corner) edges |= Qt::TopEdge;
  if (y >= h - corner) edges |= Qt::BottomEdge;
  // Along a side away from the corners: that side alone.
  if (!edges) {
    if (y < 1) edges = Qt::TopEdge;
    else if (y >= h - border) edges = Qt::BottomEdge;
    else if (x < border) edges = Qt::LeftEdge;
    else edges = Qt::RightEdge;
  }
  return edges;
}

void WindowFrame::mousePressEvent(QMouseEvent* event) {
  QWindow* native = window()->windowHandle();
  if (event->button() != Qt::LeftButton || !native) return QWidget::mousePressEvent(event);
  const QPoint at = event->position().toPoint();
  if (Qt::Edges edges = EdgesAt(at)) {
    native->startSystemResize(edges);
  } else if (Caption().contains(at)) {
    native->startSystemMove();
  }
  event->accept();
}

void WindowFrame::mouseMoveEvent(QMouseEvent* event) {
  const Qt::Edges edges = EdgesAt(event->position().toPoint());
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
    shape = Qt::SizeFDiagCursor;
  } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
    shape = Qt::SizeBDiagCursor;
  } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
    shape = Qt::SizeHorCursor;
  } else if (edges) {
    shape = Qt::SizeVerCursor;
  }
  setCursor(shape);
  QWidget::mouseMoveEvent(event);
}

}  // namespace platform_detail

#include "platform/tool_notices.h"

#include <QHash>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>

#include "platform/accessibility.h"
#include "platform/desktop_accessibility.h"
#include "platform/qt_bridge.h"
#include "platform/text_1252.h"
#include "platform/window_widget.h"

namespace platform_detail {

namespace {

// How long a spoken change stays in the tree of a window.
constexpr int kNoteMilliseconds = 3000;

// The progress indicator that only assistive tools perceive: it paints
// nothing, so the window's own progress display shows through it.
class SilentProgress : public QProgressBar {
 public:
  explicit SilentProgress(QWidget* parent) : QProgressBar(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setRange(0, 100);
    setTextVisible(false);
    setUpdatesEnabled(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {}
};

// A window's note and progress, which go with the window as its children.
struct Notices {
  QPointer<ToolNote> note;
  QPointer<SilentProgress> progress;
};

QHash<const QWidget*, Notices>& NoticesByWindow() {
  static QHash<const QWidget*, Notices> byWindow;
  return byWindow;
}

Notices& NoticesOf(QWidget* window) {
  QHash<const QWidget*, Notices>& byWindow = NoticesByWindow();
  auto it = byWindow.find(window);
  if (it == byWindow.end()) {
    it = byWindow.insert(window, Notices{});
    QObject::connect(window, &QObject::destroyed, [window] { NoticesByWindow().remove(window); });
  }
  return *it;
}

}  // namespace

ToolNote::ToolNote(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setUpdatesEnabled(false);
  shown_.setSingleShot(true);
  shown_.setInterval(kNoteMilliseconds);
  QObject::connect(&shown_, &QTimer::timeout, this, &QWidget::hide);
}

void ToolNote::Tell(const QRect& place, const QString& text) {
  hide();
  setGeometry(place);
  setAccessibleName(text);
  show();
  shown_.start();
}

void Announce(QWidget* control, const QString& text) {
  QWidget* parent = control->parentWidget();
  if (!parent) return;
  QPointer<ToolNote>& note = NoticesOf(parent).note;
  if (!note) note = new ToolNote(parent);
  note->Tell(control->geometry(), text);
}

}  // namespace platform_detail

using platform_detail::WindowWidget;

void AnnounceResult(HWND control, const char* text) {
  QWidget* widget = WidgetOf(control);
  if (!widget || !AssistiveToolActive()) return;
  platform_detail::Announce(widget, QString::fromUtf8(text ? text : ""));
  widget->setFocus(Qt::OtherFocusReason);
}

void ReportProgress(HWND window, const RECT& place, const char* name, int percent) {
  auto* painting = qobject_cast<WindowWidget*>(WidgetOf(window));
  if (!painting) return;
  QPointer<platform_detail::SilentProgress>& progress = platform_detail::NoticesOf(painting).progress;
  // Kept, hidden, after a run: a tool still reading the run's last
  // changes then finds it.
  if (percent < 0) {
    if (progress) progress->hide();
    return;
  }
  if (!progress) {
    if (!AssistiveToolActive()) return;
    progress = new platform_detail::SilentProgress(painting);
  }
  progress->setGeometry(QRect(QPoint(place.left, place.top), QPoint(place.right - 1, place.bottom - 1)));
  QString text = FromWindows1252(name ? name : "");
  if (progress->accessibleName() != text) progress->setAccessibleName(text);
  progress->setValue(std::clamp(percent, 0, 100));
  if (!progress->isVisible()) progress->show();
}

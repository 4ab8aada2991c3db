// The keyboard path offered while an assistive tool listens: Tab order
// over the path's controls and a mark around the one with the focus,
// switched on and off as a tool starts and stops listening.
#include <QApplication>
#include <QFocusFrame>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/desktop_accessibility.h"
#include "platform/qt_bridge.h"

namespace {

using platform_detail::ToolListening;

class KeyboardPath : public QObject {
 public:
  explicit KeyboardPath(ToolListening* listening) : QObject(listening), listening_(listening) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { Mark(now); });
    connect(listening, &ToolListening::Reported, this, &KeyboardPath::Apply);
  }

  void Set(std::vector<QPointer<QWidget>> controls) {
    controls_ = std::move(controls);
    for (std::size_t i = 0; i + 1 < controls_.size(); ++i) {
      if (controls_[i] && controls_[i + 1]) QWidget::setTabOrder(controls_[i], controls_[i + 1]);
    }
    Apply(listening_->On());
  }

 private:
  void Apply(bool active) {
    for (const QPointer<QWidget>& control : controls_) {
      if (control) control->setFocusPolicy(active ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // A user who starts listening is somewhere: on the first control
    // unless one of the path has the focus already.
    QWidget* first = controls_.empty() ? nullptr : controls_.front().data();
    if (active && first && !OnPath(first->window()->focusWidget())) first->setFocus(Qt::OtherFocusReason);
    Mark(QApplication::focusWidget());
  }

  bool OnPath(QWidget* widget) const {
    return widget && std::any_of(controls_.begin(), controls_.end(),
                                 [widget](const QPointer<QWidget>& c) { return c == widget; });
  }

  void Mark(QWidget* focus) {
    bool onPath = listening_->On() && OnPath(focus);
    if (!onPath) {
      if (mark_) mark_->setWidget(nullptr);
      return;
    }
    // The style draws the mark as a ring just outside the control; it is
    // no accessible object of its own.
    if (!mark_) mark_ = new QFocusFrame(focus->parentWidget());
    mark_->setWidget(focus);
  }

  ToolListening* const listening_;
  std::vector<QPointer<QWidget>> controls_;
  QPointer<QFocusFrame> mark_;
};

}  // namespace

void SetKeyboardPath(const HWND* controls, int count) {
  ToolListening* listening = ToolListening::Get();
  if (!listening) return;
  static KeyboardPath* path = new KeyboardPath(listening);
  std::vector<QPointer<QWidget>> widgets;
  for (int i = 0; i < count; ++i) {
    if (QWidget* widget = WidgetOf(controls[i])) widgets.emplace_back(widget);
  }
  path->Set(std::move(widgets));
}

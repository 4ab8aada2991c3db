// The Qt widgets behind the framework's controls.
#pragma once

#include <QScrollBar>
#include <QValidator>

#include "platform/window_bridge.h"

namespace platform_detail {

// An edit's text in the system's character set for names, UTF-8: any
// character but a control character, at most maxBytes bytes (0: no limit).
// What an insertion brings beyond the limit is cut between whole
// characters (platform/name_text.h) from its end, which is at the cursor:
// a typed or committed character that does not fit whole is refused, a
// paste keeps the characters that fit.
class EditTextValidator : public QValidator {
  Q_OBJECT

 public:
  EditTextValidator(int maxBytes, QObject* parent) : QValidator(parent), maxBytes(maxBytes) {}
  State validate(QString& input, int& position) const override;
  const int maxBytes;

 private:
  // The text as last validated, which the edit then holds: what a change
  // inserted is what differs from it.
  mutable QString accepted_;
};

// Reports every scroll action after the thumb has moved, and one
// end-of-scroll after each mouse or key gesture.
class ScrollBarWidget : public QScrollBar, public OwnedWidget {
  Q_OBJECT

 public:
  explicit ScrollBarWidget(QWidget* parent);
  void Deliver(int code);
  // Moves the thumb as one scroll action does, by the bar's own steps and
  // clamped into its range (the thumb actions to thumbPosition,
  // SB_ENDSCROLL not at all), then reports the action.
  void Apply(int action, int thumbPosition = 0);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void OnAction(int action);
  bool mouseGesture_ = false;
};

}  // namespace platform_detail

// The Qt widgets behind the framework's controls.
#pragma once

#include <QScrollBar>
#include <QValidator>

#include "platform/window_bridge.h"

namespace platform_detail {

// Refuses any change that brings in a character Windows-1252 cannot hold.
class Windows1252Validator : public QValidator {
  Q_OBJECT

 public:
  using QValidator::QValidator;
  State validate(QString& input, int& position) const override;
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

// What only assistive tools perceive of a window: notes that tell them of
// a change, and the progress of a long command. Each window's are made on
// first use and held by pointer; they paint nothing and take no input.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace platform_detail {

// A change told to screen readers: a notification that shows for a
// moment, the way they are told of news they did not ask for. (A changed
// description alone reaches some of them only when read again.)
class ToolNote : public QWidget {
 public:
  explicit ToolNote(QWidget* parent);
  // Shows text over place, in the parent's coordinates, for a moment.
  void Tell(const QRect& place, const QString& text);

 private:
  QTimer shown_;
};

// Shows text as a note over control for assistive tools alone.
void Announce(QWidget* control, const QString& text);

}  // namespace platform_detail

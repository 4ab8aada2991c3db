// Whether an assistive tool listens to this program: the desktop's
// accessibility flags on its accessibility bus, or, where the user chose
// the toolkit's own activation (or in tests), the toolkit's.
#pragma once

#include <QAccessible>
#include <QObject>

namespace platform_detail {

// What tells whether a tool listens.
enum class ListeningSignal {
  Toolkit,       // the toolkit's activation
  DesktopFlags,  // the desktop's flags, followed as they change
};

// Before the application object is made: lets the toolkit join the
// accessibility bus whenever there is one, so that a screen reader started
// later finds the windows, and says what is to tell that a tool listens.
ListeningSignal PrepareAccessibility();

class DesktopFlags;

// The one answer to "does a tool listen", owned by the application object.
class ToolListening : public QObject, public QAccessible::ActivationObserver {
  Q_OBJECT

 public:
  // Made by the task's start-up, once the application object is, with
  // what PrepareAccessibility returned.
  static void Make(ListeningSignal signal);
  // The application's, started on first use (a program that never asks
  // joins no bus); one following the toolkit where start-up made none.
  // Null without an application object.
  static ToolListening* Get();

  ~ToolListening() override;

  bool On() const;
  void accessibilityActiveChanged(bool active) override;

 Q_SIGNALS:
  // Each time the desktop's flags change what On says, and each time the
  // toolkit reports its activation, changed or not.
  void Reported(bool on);

 private:
  ToolListening(QObject* parent, ListeningSignal signal);
  void Start();

  const ListeningSignal signal_;
  bool started_ = false;
  bool toolkitActive_ = false;
  DesktopFlags* desktop_ = nullptr;
};

}  // namespace platform_detail

// True while an assistive tool is listening to this program: while the
// desktop's accessibility is on (its setting, or a screen reader that has
// started), even when it was switched on after the program started.
bool AssistiveToolActive();

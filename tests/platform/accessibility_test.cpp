// What assistive tools read and do through a window's controls: names and
// values, a bar's value set as a drag sets it, presses that wait for the
// event loop and are refused while a box is open, the keyboard path while a
// tool listens, and the progress only tools perceive.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFocusFrame>
#include <QProgressBar>
#include <QTest>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/desktop_accessibility.h"
#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "platform/window_services.h"
#include "test_support.h"

namespace {

using Got = std::vector<std::pair<int, int>>;  // (id, code)

// The second button is a small one that tells its choice.
class ToolWindow : public ControlsWindow {
 public:
  ToolWindow() : ControlsWindow("", 12, 18) {}

 protected:
  // The base setup comes first. The scale of 10 turns bar positions into tool values: position 10
  // reads as 1.0, and the range 1 to 100 reads as 0.1 to 10.0. The values are given as the window
  // pads them, with leading spaces, and the tests below expect them back without.
  void SetupWindow() override {
    ControlsWindow::SetupWindow();
    SetAccessibleName(bar->HWindow(), "Length");
    SetAccessibleValueScale(bar->HWindow(), 10);
    SetAccessibleValue(bar->HWindow(), "  1.0 Sec");
    SetAccessibleName(edit->HWindow(), "Filename");
    SetAccessibleName(second->HWindow(), "Output Mode");
    SetAccessibleValue(second->HWindow(), "Stereo");
  }
};

QWidget* WidgetFor(const Window* window) { return WidgetOf(window->HWindow()); }

// Qt creates the interface on the first query and keeps it in its own cache, so a test uses the
// pointer without deleting it, and must not use it after the control is gone.
QAccessibleInterface* Tool(const Window* window) {
  return QAccessible::queryAccessibleInterface(WidgetFor(window));
}

class Accessibility : public ActiveWindowTest<ToolWindow> {
 protected:
  // The active flag belongs to the whole process, not to the window. Left on, it would carry over
  // into the next test, and the checks that nothing happens without a tool would start from the
  // wrong state.
  void TearDown() override {
    QAccessible::setActive(false);
    ActiveWindowTest::TearDown();
  }
  // Looks the mark up afresh on each call. It is null until a focus frame exists, and once the
  // tool has gone the frame is still found, only hidden.
  QFocusFrame* Mark() const { return frame->findChild<QFocusFrame*>(); }
};

TEST_F(Accessibility, NamesRolesAndValuesAsTheWindowShowsThem) {
  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(frame);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->role(), QAccessible::Window);

  QAccessibleInterface* bar = Tool(window->bar);
  EXPECT_EQ(bar->role(), QAccessible::ScrollBar);
  EXPECT_EQ(bar->text(QAccessible::Name), "Length");
  EXPECT_EQ(bar->text(QAccessible::Description), "1.0 Sec");
  EXPECT_EQ(bar->text(QAccessible::Value), "1.0 Sec");
  QAccessibleValueInterface* value = bar->valueInterface();
  ASSERT_NE(value, nullptr);
  // The number comes from the bar's position divided by the scale, 10 / 10 = 1.0, while the text
  // above comes from the string that was set. One position is therefore a step of 0.1.
  EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(value->minimumValue().toDouble(), 0.1);
  EXPECT_DOUBLE_EQ(value->maximumValue().toDouble(), 10.0);
  EXPECT_DOUBLE_EQ(value->minimumStepSize().toDouble(), 0.1);

  QAccessibleInterface* button = Tool(window->second);
  EXPECT_EQ(button->role(), QAccessible::Button);
  EXPECT_EQ(button->text(QAccessible::Name), "Output Mode");
  EXPECT_EQ(button->text(QAccessible::Value), "Stereo");
  EXPECT_EQ(Tool(window->first)->text(QAccessible::Name), "First");
  EXPECT_EQ(Tool(window->edit)->text(QAccessible::Name), "Filename");
  // Nothing here moved or pressed anything.
  EXPECT_TRUE(window->got.empty());
}

struct SetCase {
  double value;
  int position;  // after the set; 0: nothing happens
};

TEST_F(Accessibility, AValueSetByAToolIsADragOfTheThumb) {
  const SetCase cases[] = {
      {10.0, 100}, {2.3, 23}, {0.1, 1}, {25.0, 100}, {-3.0, 1}, {0.04, 1}, {5.06, 51},
      {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
  };
  QAccessibleValueInterface* value = Tool(window->bar)->valueInterface();
  for (const SetCase& c : cases) {
    // No case ends at 40, so a position still at 40 proves that the set was ignored, and any other
    // proves that it took effect.
    window->bar->SetPosition(40);
    window->got.clear();
    window->positions.clear();
    value->setCurrentValue(c.value);
    // Zero can serve as the mark for "nothing happens" because the bar's range starts at 1.
    if (c.position == 0) {
      EXPECT_TRUE(window->got.empty()) << c.value;
      EXPECT_EQ(window->bar->GetPosition(), 40) << c.value;
      continue;
    }
    // One set gives the two messages that end a drag, and both already carry the final position,
    // so a response that reads the position on either message gets the new one.
    EXPECT_EQ(window->got, (Got{{IdBar, SB_THUMBPOSITION}, {IdBar, SB_ENDSCROLL}})) << c.value;
    EXPECT_EQ(window->positions, (std::vector<int>{c.position, c.position})) << c.value;
    EXPECT_EQ(window->bar->GetPosition(), c.position) << c.value;
    // The value read back is the rounded one: after setting 5.06 the tool reads 5.1.
    EXPECT_DOUBLE_EQ(value->currentValue().toDouble(), c.position / 10.0) << c.value;
  }
}

// Each action moves one position and ends with its own SB_ENDSCROLL, as a click on an arrow does.
// At either end of the range the messages still come though the thumb cannot move: increasing at
// 100 stays at 100, decreasing at 1 stays at 1.
TEST_F(Accessibility, IncreaseAndDecreaseAreTheArrows) {
  QAccessibleActionInterface* actions = Tool(window->bar)->actionInterface();
  ASSERT_NE(actions, nullptr);
  struct {
    QString action;
    int start, code, end;
  } cases[] = {
      {QAccessibleActionInterface::increaseAction(), 10, SB_LINEDOWN, 11},
      {QAccessibleActionInterface::decreaseAction(), 10, SB_LINEUP, 9},
      {QAccessibleActionInterface::decreaseAction(), 1, SB_LINEUP, 1},
      {QAccessibleActionInterface::increaseAction(), 100, SB_LINEDOWN, 100},
  };
  for (const auto& c : cases) {
    window->bar->SetPosition(c.start);
    window->got.clear();
    actions->doAction(c.action);
    EXPECT_EQ(window->got, (Got{{IdBar, c.code}, {IdBar, SB_ENDSCROLL}})) << c.action.toStdString();
    EXPECT_EQ(window->bar->GetPosition(), c.end) << c.action.toStdString();
  }
}

TEST_F(Accessibility, PressWaitsForTheEventLoop) {
  QAccessibleActionInterface* actions = Tool(window->second)->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
  // The action only queues the press. The response runs once Settle lets the event loop turn, so a
  // response that opens a modal box cannot hold up the tool's call.
  actions->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(window->got.empty()) << "the tool's call returns before the response runs";
  Settle();
  EXPECT_EQ(window->got, (Got{{IdSecond, 0}}));
}

// The interfaces are fetched before the box opens, as a tool would hold them already. The callback
// runs while MessageBox is blocking, tries a press, a value and an arrow, and then closes the box
// with Escape.
TEST_F(Accessibility, NothingGetsThroughAnOpenBox) {
  QAccessibleActionInterface* press = Tool(window->first)->actionInterface();
  QAccessibleValueInterface* value = Tool(window->bar)->valueInterface();
  QAccessibleActionInterface* arrows = Tool(window->bar)->actionInterface();
  WhenModal([&](QWidget* modal) {
    press->doAction(QAccessibleActionInterface::pressAction());
    value->setCurrentValue(5.0);
    arrows->doAction(QAccessibleActionInterface::increaseAction());
    // Gives a queued press the chance to arrive while the box is still open; without this the test
    // would not cover that moment.
    Settle();
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  MessageBox(window->HWindow(), "Question", "ATTENTION", MB_OKCANCEL | MB_ICONEXCLAMATION);
  // A second turn of the loop after the box has closed shows that the press was dropped and not
  // merely put off. The bar is still at its starting position, 10.
  Settle();
  EXPECT_TRUE(window->got.empty());
  EXPECT_EQ(window->bar->GetPosition(), 10);
}

// The caption becomes the box's name and the message its description. Both are copied into local
// strings inside the callback, since the box is only there to ask until MessageBox returns.
TEST_F(Accessibility, TheBoxCarriesItsQuestion) {
  QString name, description;
  WhenModal([&](QWidget* modal) {
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(modal);
    name = box->text(QAccessible::Name);
    description = box->text(QAccessible::Description);
    QTest::keyClick(modal, Qt::Key_Escape);
  });
  MessageBox(window->HWindow(), "The SIZE of the .wav file will be 88292 bytes.", "ATTENTION",
             MB_OKCANCEL | MB_ICONEXCLAMATION);
  EXPECT_EQ(name, "ATTENTION");
  EXPECT_EQ(description, "The SIZE of the .wav file will be 88292 bytes.");
}

TEST_F(Accessibility, WithAToolTabFollowsThePathAndMarksTheFocus) {
  // This order is the path itself: edit, second button, bar, first button. The expectations below
  // index into it, so a change of order here changes what each of them means.
  const HWND path[] = {window->edit->HWindow(), window->second->HWindow(), window->bar->HWindow(),
                       window->first->HWindow()};
  SetKeyboardPath(path, 4);
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), frame) << "no tool: Tab moves nothing";

  QAccessible::setActive(true);
  EXPECT_TRUE(AssistiveToolActive());
  EXPECT_EQ(QApplication::focusWidget(), WidgetOf(path[0])) << "the tool starts on the first control";
  // Activation has already put the focus on path[0], so the first round presses no key and later
  // rounds press Tab once each.
  for (int i = 0; i < 4; ++i) {
    const HWND expected = path[i];
    if (i > 0) Key(Qt::Key_Tab);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, WidgetOf(expected));
    ASSERT_NE(Mark(), nullptr);
    EXPECT_TRUE(Mark()->isVisible());
    // The mark must surround the control, not just cover it: it contains the control's rectangle
    // and is wider. Both rectangles are compared in the frame's coordinates.
    EXPECT_TRUE(Mark()->geometry().contains(focus->geometry()));
    EXPECT_GT(Mark()->geometry().width(), focus->geometry().width());
  }
  // The loop stopped on path[3], so this Tab is the one that wraps to path[0], and the Backtab
  // after it wraps the other way, back to path[3].
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), WidgetOf(path[0])) << "round to the start";
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), WidgetOf(path[3]));

  // A hidden control is skipped.
  ShowWindow(window->bar->HWindow(), SW_HIDE);
  // From path[3] the previous stop would be the bar at path[2]; as it is hidden, the focus goes on
  // to path[1].
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), WidgetOf(path[1]));
  ShowWindow(window->bar->HWindow(), SW_SHOW);

  // Space presses the focused button.
  window->got.clear();
  // The focus is still on path[1], the second button, so that is the button Space must press.
  Key(Qt::Key_Space);
  EXPECT_EQ(window->got, (Got{{IdSecond, 0}}));

  // The tool goes: the classic keys again, and no mark.
  QAccessible::setActive(false);
  EXPECT_FALSE(AssistiveToolActive());
  EXPECT_FALSE(Mark()->isVisible());
  QWidget* before = QApplication::focusWidget();
  Key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), before);
}

TEST_F(Accessibility, ProgressOnlyWhileAToolListens) {
  const RECT strip = {10, 120, 300, 144};
  // The picture before any progress is the reference for every later grab; it must be taken before
  // the first report.
  const QImage before = frame->grab().toImage();
  ReportProgress(window->HWindow(), strip, "Progress", 35);
  EXPECT_EQ(frame->findChild<QProgressBar*>(), nullptr);

  QAccessible::setActive(true);
  // Reaching 100 does not take the bar away: it stays visible until a report of -1, which hides it
  // but leaves the widget findable.
  for (int percent : {0, 35, 100}) {
    ReportProgress(window->HWindow(), strip, "Progress", percent);
    auto* bar = frame->findChild<QProgressBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    QAccessibleInterface* tool = QAccessible::queryAccessibleInterface(bar);
    EXPECT_EQ(tool->role(), QAccessible::ProgressBar);
    EXPECT_EQ(tool->text(QAccessible::Name), "Progress");
    EXPECT_EQ(tool->valueInterface()->currentValue().toInt(), percent);
    // It paints nothing: the window's own pixels show through.
    EXPECT_EQ(frame->grab().toImage(), before) << percent;
  }
  ReportProgress(window->HWindow(), strip, "Progress", -1);
  EXPECT_FALSE(frame->findChild<QProgressBar*>()->isVisible());
}

// Notifications of the window, as a tool finds them among its children.
std::vector<QAccessibleInterface*> Notes(QWidget* frame) {
  std::vector<QAccessibleInterface*> notes;
  QAccessibleInterface* top = QAccessible::queryAccessibleInterface(frame);
  // Walks only the direct children of the window's interface, and child() may return null, which
  // is skipped.
  for (int i = 0; i < top->childCount(); ++i) {
    QAccessibleInterface* child = top->child(i);
    if (child && child->role() == QAccessible::Notification) notes.push_back(child);
  }
  return notes;
}

TEST_F(Accessibility, ANewChoiceIsToldOnlyWhileAToolListens) {
  const QImage before = frame->grab().toImage();
  SetAccessibleValue(window->second->HWindow(), "Mono");
  EXPECT_TRUE(Notes(frame).empty()) << "no tool, nothing told";
  // Without a tool the value is still stored, so a tool that asks later reads the current choice
  // even though no note was made for it.
  EXPECT_EQ(Tool(window->second)->text(QAccessible::Value), "Mono");

  QAccessible::setActive(true);
  SetAccessibleValue(window->second->HWindow(), "Stereo");
  std::vector<QAccessibleInterface*> notes = Notes(frame);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->text(QAccessible::Name), "Stereo");
  EXPECT_FALSE(notes[0]->state().invisible);
  // The same value again is no news; a bar's change is told by its value.
  SetAccessibleValue(window->second->HWindow(), "Stereo");
  SetAccessibleValue(window->bar->HWindow(), "  2.0 Sec");
  // Still one note with the old text: neither the repeated value nor the bar's new value added or
  // replaced one.
  ASSERT_EQ(Notes(frame).size(), 1u);
  EXPECT_EQ(Notes(frame)[0]->text(QAccessible::Name), "Stereo");
  // It paints nothing and takes no click: the button under it still works.
  EXPECT_EQ(frame->grab().toImage(), before);
  window->got.clear();
  QTest::mouseClick(WidgetFor(window->second), Qt::LeftButton);
  // QTest::mouseClick sends its events straight to the button it is given, whatever lies above it.
  // Asking the frame what is at the button's centre is what proves that the note lets the mouse
  // through.
  QWidget* hit = frame->childAt(WidgetFor(window->second)->geometry().center());
  EXPECT_EQ(hit, WidgetFor(window->second));
  EXPECT_EQ(window->got, (Got{{IdSecond, 0}}));
}

TEST_F(Accessibility, AResultIsToldWithTheFocusBackOnlyWhileAToolListens) {
  QWidget* focus = QApplication::focusWidget();
  AnnounceResult(window->first->HWindow(), "File written: тест ł.wav, 88292 bytes.");
  EXPECT_TRUE(Notes(frame).empty()) << "no tool, nothing told";
  EXPECT_EQ(QApplication::focusWidget(), focus) << "no tool, the focus stays";

  QAccessible::setActive(true);
  // Moves the focus away first, so finding it on the first button afterwards can only be the work
  // of AnnounceResult.
  WidgetFor(window->bar)->setFocus();
  AnnounceResult(window->first->HWindow(), "File written: тест ł.wav, 88292 bytes.");
  std::vector<QAccessibleInterface*> notes = Notes(frame);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]->text(QAccessible::Name), QString::fromUtf8("File written: тест ł.wav, 88292 bytes."));
  EXPECT_FALSE(notes[0]->state().invisible);
  EXPECT_EQ(QApplication::focusWidget(), WidgetFor(window->first));
}

// A tool reviewing the screen by text reads a bar's name and value as the
// window shows them, and the text follows the value.
TEST_F(Accessibility, ABarReadsItsNameAndValueAsText) {
  QAccessibleTextInterface* text = Tool(window->bar)->textInterface();
  ASSERT_NE(text, nullptr);
  // The text is the name, one space and the value without its padding. The same interface is read
  // again after the change below, so the text has to be built from the current value and not kept
  // from the first query.
  EXPECT_EQ(text->text(0, text->characterCount()), "Length 1.0 Sec");
  SetAccessibleValue(window->bar->HWindow(), "  2.0 Sec");
  EXPECT_EQ(text->text(0, text->characterCount()), "Length 2.0 Sec");
  // Its characters lie on the bar, left to right.
  QRect bar = Tool(window->bar)->rect();
  QRect first = text->characterRect(0);
  QRect last = text->characterRect(text->characterCount() - 1);
  EXPECT_TRUE(bar.contains(first) && bar.contains(last));
  EXPECT_LT(first.left(), last.left());
  // Finding an offset from a point undoes characterRect: the centre of character 0 leads back to
  // 0. The index just past the last character has no rectangle, hence the empty one below.
  EXPECT_EQ(text->offsetAtPoint(first.center()), 0);
  EXPECT_EQ(text->characterRect(text->characterCount()), QRect());
}

}  // namespace

namespace {

// A control's accessible object goes with the control: a tool that asks
// for it afterwards learns it is gone (and a later widget at the same
// address never inherits it).
TEST(AccessibleObjects, GoWithTheirControls) {
  // Made without the fixture because the window has to be deleted in the middle of the test, not
  // at teardown.
  auto* window = new ToolWindow;
  ASSERT_TRUE(window->Create());
  Settle();
  // Ids are kept instead of pointers: after the delete the pointers may not be touched, while
  // looking up an id stays valid and gives null for an object that is gone.
  std::vector<QAccessible::Id> ids;
  for (const Window* control : std::initializer_list<const Window*>{
           window->bar, window->edit, window->first, window->second, window}) {
    QAccessibleInterface* tool = Tool(control);
    ASSERT_NE(tool, nullptr);
    ids.push_back(QAccessible::uniqueId(tool));
  }
  delete window;
  Settle();
  for (QAccessible::Id id : ids) EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
}

}  // namespace

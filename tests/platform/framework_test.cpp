/*
 * Follows framework windows from construction through creation and set-up to their end, by a close
 * request, by delete or from their own response, and runs whole applications around them. One
 * window class serves nearly all the tests: it notes what it sees during set-up and raises a
 * caller's flag in its destructor, so a test can tell that the object is gone without touching it.
 * Create must come before a handle is used, and Settle lets pending widget work finish after a
 * deletion.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/drawing.h"
#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "platform/window_services.h"
#include "tests/support/live_handles.h"
#include "test_support.h"

namespace {

constexpr int IdQuit = 102;

// Records what set-up saw and when the object went.
class RecordingWindow : public TestWindow {
 public:
  // The flag belongs to the caller and must outlive the window, since the destructor writes to it.
  RecordingWindow(bool* gone) : gone_(gone) {
    bar = new ScrollBar(this, 501, 10, 10, 100, 0);
    button = new Button(this, IdQuit, "Quit", 10, 40, 80, 24);
    // The window deletes itself inside its own response, so nothing after the delete may use its
    // members.
    BindResponse(IdQuit, [this](const Message&) { delete this; });
  }
  ~RecordingWindow() override { *gone_ = true; }

  ScrollBar* bar;
  Button* button;
  bool childrenMadeAtSetup = false;
  bool hiddenAtSetup = false;
  // The bar reports 0 to 100, so -1 shows that set-up never ran.
  int barMaxAtSetup = -1;
  bool mayClose = true;

 protected:
  // The base set-up comes first, so the notes show what a derived window finds once it is done.
  void SetupWindow() override {
    Window::SetupWindow();
    childrenMadeAtSetup = bar->HWindow() != 0 && button->HWindow() != 0;
    hiddenAtSetup = !IsWindowVisible(HWindow());
    // A position far past the range is cut to its upper end, so reading it back gives the maximum.
    bar->SetPosition(1000);
    barMaxAtSetup = bar->GetPosition();
  }
  bool CanClose() override { return mayClose; }

 private:
  bool* gone_;
};

TEST(Framework, SetUpRunsAfterTheChildrenAndBeforeShowing) {
  bool gone = false;
  auto* window = new RecordingWindow(&gone);
  // Constructing the object makes no window yet; the handle is 0 until Create.
  EXPECT_EQ(window->HWindow(), 0);
  ASSERT_TRUE(window->Create());
  EXPECT_TRUE(window->childrenMadeAtSetup);
  EXPECT_TRUE(window->hiddenAtSetup);
  EXPECT_EQ(window->barMaxAtSetup, 100);  // the control's own set-up: 0..100
  EXPECT_EQ(WidgetOf(window->bar->HWindow())->height(), GetSystemMetrics(SM_CYHSCROLL));
  EXPECT_EQ(window->bar->Id(), 501);

  QWidget* widget = WidgetOf(window->HWindow());
  // Handle and widget lead to each other in both directions.
  EXPECT_EQ(HandleOf(widget), window->HWindow());
  // Frame 208 x 184 at (30, 40): client 200 x 160 where a classic frame puts it.
  EXPECT_EQ(widget->geometry(), QRect(34, 60, 200, 160));
  Qt::WindowFlags flags = widget->windowFlags();
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_EQ(widget->windowTitle(), "Test");
  delete window;
  EXPECT_TRUE(gone);
  Settle();
}

TEST(Framework, CloseRequestAsksThenDeletesTheWindow) {
  bool gone = false;
  auto* window = new RecordingWindow(&gone);
  ASSERT_TRUE(window->Create());
  window->Show(SW_SHOWNORMAL);
  Settle();
  // Both handles are copied now, because the objects that hold them are gone after the accepted
  // close.
  HWND handle = window->HWindow();
  HWND child = window->button->HWindow();
  // A refused close must leave the window alive, so that the same window can be asked again.
  window->mayClose = false;
  WidgetOf(handle)->close();
  Settle();
  EXPECT_FALSE(gone);
  window->mayClose = true;
  WidgetOf(handle)->close();
  Settle();
  EXPECT_TRUE(gone);
  EXPECT_EQ(WidgetOf(handle), nullptr);
  EXPECT_EQ(WidgetOf(child), nullptr);
}

TEST(Framework, WindowDeletedFromItsOwnResponse) {
  // Counted before the window exists, so the final comparison covers whatever it and its controls
  // acquired.
  const int handles = LiveHandles();
  bool gone = false;
  auto* window = new RecordingWindow(&gone);
  ASSERT_TRUE(window->Create());
  window->Show(SW_SHOWNORMAL);
  Settle();
  auto* button = qobject_cast<QPushButton*>(WidgetOf(window->button->HWindow()));
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isDefault());
  QTest::mouseClick(button, Qt::LeftButton);
  // Checked before Settle, which would hide a deletion that was merely postponed.
  EXPECT_TRUE(gone);  // the destructor ran at once
  Settle();
  EXPECT_EQ(LiveHandles(), handles);
}

class QuitApp : public Application {
 public:
  using Application::Application;
  bool gone = false;

 protected:
  void InitMainWindow() override { MainWindow = new RecordingWindow(&gone); }
};

TEST(Framework, RunEndsWhenTheMainWindowGoes) {
  int argc = 1;
  // A writable array, because argv takes char pointers and a string literal does not convert to
  // one.
  char name[] = "test";
  char* argv[] = {name, nullptr};
  QuitApp app("Tester", argc, argv);
  EXPECT_STREQ(app.Name(), "Tester");
  EXPECT_EQ(app.Task()->showCommand, SW_SHOWNORMAL);
  bool visible = false;
  // Run blocks until the window goes, so the click is queued beforehand and fires inside Run's
  // event loop. Visibility is noted before the click, which deletes the window.
  QTimer::singleShot(50, [&] {
    auto* window = static_cast<RecordingWindow*>(app.MainWindow);
    visible = IsWindowVisible(window->HWindow());
    QTest::mouseClick(WidgetOf(window->button->HWindow()), Qt::LeftButton);
  });
  EXPECT_EQ(app.Run(), 0);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(app.gone);
  // The application's pointer is cleared when the window goes, so it does not dangle.
  EXPECT_EQ(app.MainWindow, nullptr);
}

// A main-window step that makes no window: Run says so in a box and
// returns a non-zero status, which the program's main ends with.
class NoWindowApp : public Application {
 public:
  using Application::Application;

 protected:
  void InitMainWindow() override { MainWindow = nullptr; }
};

TEST(Framework, RunFailsWhenTheMainWindowCannotBeCreated) {
  int argc = 1;
  char name[] = "test";
  char* argv[] = {name, nullptr};
  NoWindowApp app("Tester", argc, argv);
  QString said;
  // The error box opens inside Run, so a timer looks for it every 10 ms and returns early until
  // there is one. The title is read before Return closes the box.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    said = box->windowTitle();
    QTest::keyClick(box, Qt::Key_Return);
  });
  poll.start();
  EXPECT_EQ(app.Run(), 255);
  EXPECT_EQ(said, "Application Error");
  EXPECT_EQ(app.MainWindow, nullptr);
}

TEST(Framework, ShowWindowHidesAndShowsAChild) {
  bool gone = false;
  auto* window = new RecordingWindow(&gone);
  ASSERT_TRUE(window->Create());
  window->Show(SW_SHOWNORMAL);
  Settle();
  HWND button = window->button->HWindow();
  EXPECT_TRUE(IsWindowVisible(button));
  // ShowWindow returns whether the window was visible before the call, not whether it worked: true
  // when hiding the shown button, false when showing it again.
  EXPECT_TRUE(ShowWindow(button, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(button));
  EXPECT_FALSE(ShowWindow(button, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(button));
  delete window;
  Settle();
}

}  // namespace

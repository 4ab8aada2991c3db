// The Info dialog, Exit, closing, and the box of a fatal write error.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "platform/handle_count.h"
#include "tests/ui/ui_test_support.h"
#include "ui/fatal_io_box.h"
#include "ui/tone_app.h"

extern ToneApp* TestApp;

namespace {

int OurChildren(const ToneWindow& w) {
  int n = 0;
  for (QObject* o : WidgetOf(w.HWindow())->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child != nullptr && HandleOf(child) != 0) ++n;
  }
  return n;
}

struct Snapshot {
  bool flags[9];
  std::int16_t left, right;
  double length;
  std::uint8_t header[sizeof(WaveHeader)];
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const ToneWindow& w) {
  Snapshot s = {{w.Rate11025, w.Rate22050, w.Rate44100, w.SquareWave, w.SineWave, w.Bits8,
                 w.Bits16, w.Mono, w.Stereo},
                w.LeftFreq,
                w.RightFreq,
                w.LengthSecs.ToDouble(),
                {}};
  std::memcpy(s.header, &w.Header, sizeof(WaveHeader));
  return s;
}

class InfoAnswers : public testing::TestWithParam<ModalAnswer> {};

TEST_P(InfoAnswers, DialogClosesAndChangesNothing) {
  LiveWindow w;
  Press(*w, IdSampleRate);
  const Snapshot before = Take(*w);
  const QImage surface = Repainted(*w);
  const int handles = LiveHandles();
  for (int round = 0; round < 2; ++round) {
    ModalSeen dialog;
    AnswerNextModal(&dialog, GetParam());
    Press(*w, IdInfo);
    ASSERT_TRUE(dialog.seen);
    EXPECT_EQ(dialog.title, "Information");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(OurChildren(*w), 11);
  }
  EXPECT_TRUE(Take(*w) == before);
  EXPECT_EQ(Repainted(*w), surface);
  EXPECT_EQ(LiveHandles(), handles);
}

INSTANTIATE_TEST_SUITE_P(EnterEscOk, InfoAnswers,
                         testing::Values(ModalAnswer::Enter, ModalAnswer::Escape,
                                         ModalAnswer::ClickOk));

TEST(Exit, DeletesEachBitmapOnceAndTheWindow) {
  LiveWindow w;
  const HWND handle = w.Handle();
  const int bitmaps = LiveHandles(HandleKind::Bitmap);
  Press(*w, IdExit);
  w.Forget();
  Settle();
  EXPECT_EQ(LiveHandles(HandleKind::Bitmap), bitmaps - 3);
  EXPECT_EQ(WidgetOf(handle), nullptr);
}

// The whole program's loop: the main window made by the application ends
// it, by Exit or by closing, with status 0 and no bitmap left.
class Ending : public testing::TestWithParam<bool> {};

TEST_P(Ending, RunReturnsZeroAndFreesTheBitmaps) {
  const bool byExit = GetParam();
  const int bitmaps = LiveHandles(HandleKind::Bitmap);
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* main = dynamic_cast<ToneWindow*>(TestApp->MainWindow);
    if (main == nullptr || main->HWindow() == 0 || !IsWindowVisible(main->HWindow())) return;
    poll.stop();
    EXPECT_STREQ(main->Caption(), "Orvanta");
    EXPECT_EQ(LiveHandles(HandleKind::Bitmap), bitmaps + 3);
    if (byExit) {
      Press(*main, IdExit);
    } else {
      WidgetOf(main->HWindow())->close();
    }
  });
  poll.start();
  EXPECT_EQ(TestApp->Run(), 0);
  EXPECT_EQ(LiveHandles(HandleKind::Bitmap), bitmaps);
}

INSTANTIATE_TEST_SUITE_P(ExitOrClose, Ending, testing::Bool());

TEST(FatalIoBox, ShowsTheTextSystemModalWithTheStopIcon) {
  ModalSeen box;
  AnswerNextModal(&box, ModalAnswer::Enter);
  ShowFatalIoBox("Runtime error 101 at 0001:0A9E.");
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, "Runtime error 101 at 0001:0A9E.");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.title, "Error");
}

}  // namespace

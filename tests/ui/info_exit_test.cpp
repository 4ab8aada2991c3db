// The Info dialog, Exit, closing, and the box of a fatal write error.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "tests/support/live_handles.h"
#include "tests/ui/ui_test_support.h"
#include "ui/fatal_io_box.h"
#include "ui/tone_app.h"

extern ToneApp* TestApp;

namespace {

// Looks at direct children only, and skips those without a window handle.
int OurChildren(const ToneWindow& w) {
  int n = 0;
  for (QObject* o : WidgetOf(w.HWindow())->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child != nullptr && HandleOf(child) != 0) ++n;
  }
  return n;
}

// The header is kept as raw bytes, so the defaulted comparison covers all of it without naming its
// fields.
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

// The answer is arranged before the button is pressed, because Press comes back only after the
// dialog has closed. The second round shows that the dialog can be opened again and that neither
// round leaves a child window behind.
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

// The handle and the bitmap count are read first, since the window is gone when they are compared:
// three bitmaps fewer, and a handle that no longer leads to a widget.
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

// The timer fires inside Run's own event loop, the only place where the test can act while Run
// blocks. The bitmap count is taken before Run, must be 3 higher while the window is up, and must
// be back where it was afterwards.
TEST_P(Ending, RunReturnsZeroAndFreesTheBitmaps) {
  const bool byExit = GetParam();
  const int bitmaps = LiveHandles(HandleKind::Bitmap);
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* main = dynamic_cast<ToneWindow*>(TestApp->MainWindow);
    // Tries again at the next tick until the main window exists, has its handle and is visible.
    if (main == nullptr || main->HWindow() == 0 || !IsWindowVisible(main->HWindow())) return;
    // Stopped before the window is ended, so that no later tick ends it a second time.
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

// The texts of a modal widget that its controls cannot show whole.
QStringList CutTexts(QWidget* modal) {
  QStringList cut;
  for (QLabel* label : modal->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    const QSize hint = label->sizeHint();
    bool wordFits = true;
    // Wrapping breaks between words, so a single word wider than the label is cut even where the
    // height would do.
    for (const QString& word : label->text().split(' '))
      wordFits = wordFits && label->fontMetrics().horizontalAdvance(word) <= label->width();
    // A wrapping label is judged by the height it needs at its present width, any other by its
    // size hint. In a label of 100x20, a hint of 120x15 is too wide without wrapping, and a
    // wrapped text that needs 30 rows is too high.
    const bool fits = !wordFits ? false : label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                        : hint.width() <= label->width() && hint.height() <= label->height();
    // A label large enough for its text may still stick out of the dialog, so its rectangle is
    // also checked in the dialog's coordinates.
    if (!fits || !modal->rect().contains(QRect(label->mapTo(modal, QPoint(0, 0)), label->size())))
      cut << QString("%1 (%2x%3, needs %4x%5)").arg(label->text()).arg(label->width()).arg(label->height())
                 .arg(hint.width()).arg(label->wordWrap() ? label->heightForWidth(label->width()) : hint.height());
  }
  for (QPushButton* button : modal->findChildren<QPushButton*>()) {
    // The ampersand marks the shortcut letter and is not drawn as such, so it must not add to the
    // width.
    const int textWidth = button->fontMetrics().horizontalAdvance(button->text().remove('&'));
    if (button->isVisible() && textWidth > button->width()) cut << button->text();
  }
  return cut;
}

// Runs open, and looks at the modal widget it shows before answering Enter.
void LookAtNextModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look) {
  bool seen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || seen || !modal->isVisible()) return;
    // Set before the wait, which runs events itself: another tick during it would otherwise look
    // and answer a second time.
    seen = true;
    QTest::qWait(50);
    look(modal);
    QTest::keyClick(modal, Qt::Key_Return);
  });
  poll.start();
  open();
  EXPECT_TRUE(seen);
}

// The Info dialog draws its texts in the system font, on which its units
// are based: whatever the desktop's font, it looks the same and shows its
// texts whole.
TEST(Info, LooksTheSameInAnyDesktopFont) {
  LiveWindow w;
  QImage plain;
  LookAtNextModal([&] { Press(*w, IdInfo); }, [&](QWidget* dialog) {
    EXPECT_EQ(CutTexts(dialog).join("\n").toStdString(), "");
    plain = dialog->grab().toImage();
  });
  // A null picture means the dialog was never grabbed, and there is nothing to compare with.
  ASSERT_FALSE(plain.isNull());
  for (const char* name : kDesktopFonts) {
    QFont font;
    ASSERT_TRUE(font.fromString(name));
    // Lives to the end of this pass, so the dialog below is both made and grabbed while it exists.
    DesktopFont desktop(font);
    LookAtNextModal([&] { Press(*w, IdInfo); }, [&](QWidget* dialog) {
      EXPECT_EQ(CutTexts(dialog).join("\n").toStdString(), "") << name;
      EXPECT_EQ(dialog->grab().toImage(), plain) << name;
    });
  }
}

// A style sheet set on the application before the dialog is made reaches
// none of its controls.
TEST(Info, LooksTheSameUnderADesktopStyleSheet) {
  LiveWindow w;
  QImage plain;
  LookAtNextModal([&] { Press(*w, IdInfo); }, [&](QWidget* dialog) { plain = dialog->grab().toImage(); });
  ASSERT_FALSE(plain.isNull());
  // Made only after the plain picture has been taken, so that the two pictures differ in nothing
  // but the sheet.
  DesktopStyleSheet sheet;
  LookAtNextModal([&] { Press(*w, IdInfo); },
                  [&](QWidget* dialog) { EXPECT_EQ(dialog->grab().toImage(), plain); });
}

// The note beside OK breaks its line where its text does, each line centred
// and as wide as its own words; it is read as one text.
TEST(Info, TheNoteBreaksWhereItsTextDoes) {
  LiveWindow w;
  LookAtNextModal([&] { Press(*w, IdInfo); }, [&](QWidget* dialog) {
    QLabel* note = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (label->text().contains('\n')) note = label;
    }
    // A failed ASSERT in here leaves only the lambda; LookAtNextModal still presses Enter, so the
    // dialog does not stay open and hang the test.
    ASSERT_NE(note, nullptr);
    const QStringList lines = note->text().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QImage image = note->grab().toImage();
    // The corner pixel is taken as background, and any pixel of another colour counts as ink.
    const QRgb background = image.pixel(0, 0);
    const QFontMetrics metrics = note->fontMetrics();
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(lines[i].toStdString());
      // Starts with the bounds crossed, so a line without ink leaves right at -1 and fails the
      // check after the loops.
      int left = image.width(), right = -1;
      for (int y = i * metrics.height(); y < (i + 1) * metrics.height() && y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
          if (image.pixel(x, y) == background) continue;
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
      ASSERT_GE(right, left);
      const int ink = right - left + 1;
      const int advance = metrics.horizontalAdvance(lines[i]);
      EXPECT_LE(std::abs(ink - advance), 3) << ink << " pixels of ink for a text " << advance << " wide";
      // Compares the margins on both sides. In an image 100 wide, ink from 20 to 78 leaves 20 on
      // the left and 99 - 78 = 21 on the right, well within the 3 pixels allowed.
      EXPECT_LE(std::abs(left - (image.width() - 1 - right)), 3) << "from " << left << " to " << right;
    }
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(note);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), lines.join(' '));
  });
}

// Message boxes lay themselves out in the desktop's font: nothing is cut.
TEST(MessageBoxes, ShowTheirTextsWholeInALargeDesktopFont) {
  LiveWindow w;
  for (const char* name : kDesktopFonts) {
    QFont font;
    ASSERT_TRUE(font.fromString(name));
    DesktopFont desktop(font);
    LookAtNextModal([&] { Press(*w, IdMakeFile); }, [&](QWidget* box) {
      EXPECT_EQ(CutTexts(box).join("\n").toStdString(), "") << name;
      // Cancel: no file is made.
      QTest::keyClick(box, Qt::Key_Escape);
    });
    LookAtNextModal([] { ShowFatalIoBox("Runtime error 101 at 0001:0A9E."); },
                    [&](QWidget* box) { EXPECT_EQ(CutTexts(box).join("\n").toStdString(), "") << name; });
  }
}

TEST(FatalIoBox, ShowsTheTextSystemModalWithTheStopIcon) {
  ModalSeen box;
  // Arranged beforehand, because ShowFatalIoBox returns only once its box has been answered.
  AnswerNextModal(&box, ModalAnswer::Enter);
  ShowFatalIoBox("Runtime error 101 at 0001:0A9E.");
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.text, "Runtime error 101 at 0001:0A9E.");
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.title, "Error");
}

}  // namespace

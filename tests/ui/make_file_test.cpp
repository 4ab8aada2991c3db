// The Make File command: confirmation, the file written, the open failure
// and the progress display.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QtTest/QTest>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/output/file_service.h"
#include "engine/tone_plan.h"
#include "engine/output/tone_writer.h"
#include "tests/support/io_faults.h"
#include "tests/support/live_handles.h"
#include "tests/support/scratch_folder.h"
#include "tests/ui/progress_watch.h"
#include "tests/ui/ui_test_support.h"

namespace {

constexpr COLORREF Panel = 0x00C0C0C0;
constexpr COLORREF Red = 0x000000FF;
constexpr COLORREF Grey = 0x00808080;

namespace fs = std::filesystem;

// Each test works in a scratch folder of its own, so the names it types are
// short relative ones, whatever the temporary folder is called.
class MakeFile : public InScratchFolder {};
class Progress : public InScratchFolder {};

std::vector<fs::path> FolderContents(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SetName(ToneWindow& w, const std::string& name) { w.FileNameEdit->SetText(name.c_str()); }

bool ButtonsVisible(const ToneWindow& w) {
  return IsWindowVisible(w.MakeFileButton->HWindow()) && IsWindowVisible(w.ExitButton->HWindow()) &&
         IsWindowVisible(w.InfoButton->HWindow());
}

bool StripBlank(const QImage& image) {
  for (int y = 272; y < 296; ++y)
    for (int x = 94; x < 386; ++x)
      if (PixelAt(image, x, y) != Panel) return false;
  return true;
}

TEST_F(MakeFile, CancelLeavesNoFileAndNoChange) {
  LiveWindow w;
  const fs::path path = "cancel.wav";
  SetName(*w, path.string());
  const QImage before = Repainted(*w);
  const int handles = LiveHandles();
  ModalSeen box;
  AnswerNextModal(&box, ModalAnswer::Escape);
  Press(*w, IdMakeFile);
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.title, "ATTENTION");
  EXPECT_EQ(box.text, "The SIZE of the .wav file will be 88292 bytes.");
  EXPECT_EQ(box.icon, QMessageBox::Warning);
  EXPECT_TRUE(FolderContents(Scratch.Path()).empty());
  EXPECT_TRUE(ButtonsVisible(*w));
  EXPECT_EQ(Surface(*w), before);
  EXPECT_EQ(LiveHandles(), handles);
}

struct Settings {
  const char* name;
  int lengthTenths;
  int left, right;
  bool mono, bits8, square;
  int ratePresses;  // from 22050: 1 gives 44100, 2 gives 11025
};

const Settings runs[] = {
    {"defaults", 10, 440, 1000, false, false, false, 0},
    {"mono8square", 3, 440, 1000, true, true, true, 2},
    {"stereo8fast", 2, 0, 10000, false, true, false, 1},
    {"mono16", 1, 10000, 1000, true, false, false, 0},
};

void Apply(ToneWindow& w, const Settings& s) {
  w.LengthBar->Scroll(SB_THUMBPOSITION, s.lengthTenths);
  w.LeftFreqBar->Scroll(SB_THUMBPOSITION, s.left);
  w.RightFreqBar->Scroll(SB_THUMBPOSITION, s.right);
  if (s.mono) Press(w, IdOutputMode);
  if (s.bits8) Press(w, IdSampleSize);
  if (s.square) Press(w, IdWaveShape);
  for (int i = 0; i < s.ratePresses; ++i) Press(w, IdSampleRate);
}

// The same settings on a plain generator record, written by the engine.
std::vector<char> EngineFile(const ToneWindow& w, const fs::path& path) {
  auto state = std::make_unique<ToneFile>();
  state->Header.Channels = w.Header.Channels;
  state->Header.BitsPerSample = w.Header.BitsPerSample;
  state->Header.SampleRate = w.Header.SampleRate;
  state->LengthSecs = w.LengthSecs;
  state->LeftFreq = w.LeftFreq;
  state->RightFreq = w.RightFreq;
  state->SquareWave = w.SquareWave;
  std::snprintf(state->FileName, sizeof(state->FileName), "%s", path.c_str());
  PlanToneFile(*state);
  EXPECT_TRUE(OpenToneFile(*state));
  WriteToneFile(*state, [](ToneState&, void*) {}, nullptr);
  return Bytes(path);
}

class Runs : public InScratchFolder, public testing::WithParamInterface<Settings> {};

TEST_P(Runs, OkWritesTheEnginesFileAndRestoresTheWindow) {
  const Settings& s = GetParam();
  LiveWindow w;
  Apply(*w, s);
  const fs::path path = std::string(s.name) + ".wav";
  SetName(*w, path.string());
  const QImage before = Repainted(*w);
  const int handles = LiveHandles();
  ModalSeen box;
  AnswerNextModal(&box, ModalAnswer::Enter);
  Press(*w, IdMakeFile);
  ASSERT_TRUE(box.seen);
  const std::vector<char> written = Bytes(path);
  EXPECT_EQ(box.text, QString("The SIZE of the .wav file will be %1 bytes.").arg(written.size()));
  EXPECT_EQ(LiveHandles(), handles);
  EXPECT_TRUE(ButtonsVisible(*w));
  EXPECT_FALSE(w->ProgressFresh);
  EXPECT_EQ(Repainted(*w), before);
  EXPECT_EQ(written, EngineFile(*w, std::string(s.name) + "-engine.wav"));
}

INSTANTIATE_TEST_SUITE_P(Settings, Runs, testing::ValuesIn(runs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeFile, ANameThatCannotBeCreatedGivesTheErrorBox) {
  LiveWindow w;
  const fs::path path = fs::path("missing-dir") / "x.wav";
  SetName(*w, path.string());
  std::vector<ModalSeen> boxes;
  AnswerModals(&boxes, ModalAnswer::Enter, 2);
  Press(*w, IdMakeFile);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "ATTENTION");
  EXPECT_EQ(boxes[1].text, "      Unable to open .wav file.      ");
  EXPECT_EQ(boxes[1].title, "Error");
  EXPECT_EQ(boxes[1].icon, QMessageBox::Critical);
  EXPECT_TRUE(FolderContents(Scratch.Path()).empty());
  EXPECT_TRUE(ButtonsVisible(*w));
  EXPECT_FALSE(w->ProgressFresh);
}

// The name as typed is the file created: the edit's UTF-8 text reaches the
// file system as the same bytes, in any script.
TEST_F(MakeFile, ANameInAnyScriptIsCreatedAsTyped) {
  const char* names[] = {"t\xC3\xB6n.wav", "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82 \xC5\x82.wav",
                         "\xCE\xB7\xCF\x87\xCE\xBF\xCF\x82 \xE9\x9F\xB3.wav"};
  for (const char* name : names) {
    LiveWindow w;
    SetName(*w, name);
    ModalSeen box;
    AnswerNextModal(&box, ModalAnswer::Enter);
    Press(*w, IdMakeFile);
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(fs::file_size(name), 88292u) << name;
  }
  std::vector<fs::path> made(std::begin(names), std::end(names));
  std::sort(made.begin(), made.end());
  EXPECT_EQ(FolderContents(Scratch.Path()), made);
}

// A file that must be written in place (here a bind-mounted one) is
// written there, and the window says so on standard error.
TEST_F(MakeFile, AFileWrittenInPlaceIsSaidSo) {
  { std::ofstream("host.wav") << "host"; }
  { std::ofstream("mnt.wav") << "under the mount"; }
  if (std::system("mount --bind host.wav mnt.wav 2>/dev/null") != 0)
    GTEST_SKIP() << "cannot bind-mount here (needs root and mount rights)";
  LiveWindow w;
  SetName(*w, "mnt.wav");
  ModalSeen box;
  AnswerNextModal(&box, ModalAnswer::Enter);
  testing::internal::CaptureStderr();
  Press(*w, IdMakeFile);
  const std::string said = testing::internal::GetCapturedStderr();
  std::system("umount mnt.wav");
  ASSERT_TRUE(box.seen);
  // (Qt's offscreen platform may say something of its own.)
  EXPECT_NE(said.find("orvanta: warning: mnt.wav is written in place, as it is a mount point; if the run is cut short, "
                      "the file is left with a header that claims no samples\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(fs::file_size("host.wav"), 88292u);
  EXPECT_EQ(Bytes("mnt.wav"), std::vector<char>({'u', 'n', 'd', 'e', 'r', ' ', 't', 'h', 'e', ' ', 'm', 'o', 'u',
                                                 'n', 't'}));
}

// What one progress update left on screen.
struct Update {
  bool fresh;  // ProgressFresh before it
  std::int32_t done, total;
  QImage strip;
  bool buttonsHidden;
};

// Columns of the bar row whose colour is c, counted from the bar's start.
int RunOf(const QImage& strip, COLORREF c, int y) {
  int x = 146 - 94;
  while (x < strip.width() && PixelAt(strip, x, y) == c) ++x;
  return x - (146 - 94);
}

// Makes the file name with w's settings, answering OK, and records each
// progress update as the window drew it.
std::vector<Update> RunAndWatch(ToneWindow& w, const std::string& name) {
  std::vector<Update> updates;
  ProgressWatch watch([&](const std::function<void()>& update) {
    const bool fresh = w.ProgressFresh;
    update();
    const bool hidden = !IsWindowVisible(w.MakeFileButton->HWindow()) &&
                        !IsWindowVisible(w.ExitButton->HWindow()) && !IsWindowVisible(w.InfoButton->HWindow());
    const QImage strip = ClientSurface(w.HWindow()).copy(94, 272, 292, 24);
    updates.push_back({fresh, w.SamplesDone, w.SamplesTotal, strip, hidden});
  });
  SetName(w, name);
  ModalSeen box;
  AnswerNextModal(&box, ModalAnswer::Enter);
  Press(w, IdMakeFile);
  EXPECT_TRUE(box.seen);
  return updates;
}

TEST_F(Progress, OneBlockRunShowsOneFullUpdate) {
  LiveWindow w;
  Apply(*w, runs[1]);  // mono, 8 bit, 11025, 0.3 s: 3308 samples, 2 blocks
  w->LengthBar->Scroll(SB_TOP);  // 0.1 s: 1102 samples, one block
  const std::vector<Update> updates = RunAndWatch(*w, "one-block.wav");
  ASSERT_EQ(updates.size(), 1u);
  const auto& u = updates[0];
  EXPECT_TRUE(u.fresh);
  EXPECT_TRUE(u.buttonsHidden);
  EXPECT_EQ(u.done, u.total);
  const int y = u.strip.height() / 2;
  const int red = RunOf(u.strip, Red, y);
  EXPECT_GE(red, 20 * 4);
  EXPECT_LE(red, 20 * 12);
  EXPECT_EQ(PixelAt(u.strip, 146 - 94 + red, y), Panel);  // no grey left over
  Settle();  // the paint that the end of the run asked for
  EXPECT_TRUE(StripBlank(Surface(*w)));
  EXPECT_TRUE(ButtonsVisible(*w));
}

TEST_F(Progress, PercentRisesInStepsOfFiveToAHundred) {
  LiveWindow w;  // defaults: 22 blocks
  const std::vector<Update> updates = RunAndWatch(*w, "long.wav");
  ASSERT_EQ(updates.size(), 22u);
  const int y = updates[0].strip.height() / 2;
  // The first update: the whole grey bar and no red cell.
  const int barWidth = RunOf(updates[0].strip, Grey, y);
  ASSERT_EQ(barWidth % 20, 0);
  const int cellWidth = barWidth / 20;
  EXPECT_EQ(RunOf(updates[0].strip, Red, y), 0);
  int lastCells = 0;
  QImage lastPercent;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& u = updates[i];
    EXPECT_EQ(u.fresh, i == 0);
    EXPECT_TRUE(u.buttonsHidden);
    const int cells = static_cast<int>(std::floor(20.0 * u.done / u.total));
    EXPECT_EQ(RunOf(u.strip, Red, y), cells * cellWidth);
    // Behind the red cells the rest of the grey bar, or nothing at 100 %.
    EXPECT_EQ(PixelAt(u.strip, 146 - 94 + cells * cellWidth, y), cells == 20 ? Panel : Grey);
    EXPECT_GE(cells, lastCells);
    // The percentage text changes exactly when the cell count does.
    const QImage percent = u.strip.copy(0, 0, 146 - 94, u.strip.height());
    if (i > 0) {
      EXPECT_EQ(percent == lastPercent, cells == lastCells);
    }
    lastCells = cells;
    lastPercent = percent;
  }
  EXPECT_EQ(lastCells, 20);
  Settle();  // the paint that the end of the run asked for
  EXPECT_TRUE(StripBlank(Surface(*w)));
}

}  // namespace

namespace {

// A write that fails mid-run shows the runtime-error box without an owner;
// once it is dismissed the process ends with the error code. The file
// system is as it was: a previous file of the name is kept byte for byte,
// and without one nothing is left under the name or beside it.
struct Previous {
  const char* name;
  bool exists;
};

class MakeFileDeathTest : public InScratchFolder, public testing::WithParamInterface<Previous> {};

TEST_P(MakeFileDeathTest, FailedWriteShowsTheBoxThenEndsWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string previous = "previous file\n";
  const fs::path path = "fails.wav";
  if (GetParam().exists) std::ofstream(path, std::ios::binary) << previous;
  // The child runs this test again; it works in this very folder.
  Scratch.ShareWithChildren();
  EXPECT_EXIT(
      {
        LiveWindow w;
        SetName(*w, path.string());
        ModalSeen confirm;
        AnswerNextModal(&confirm, ModalAnswer::Enter);
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (box == nullptr || !box->text().startsWith("Runtime")) return;
          poll->stop();
          std::fprintf(stderr, "box: %s|%s|%d|%d\n", qPrintable(box->text()),
                       qPrintable(box->windowTitle()), box->icon() == QMessageBox::Critical,
                       box->parentWidget() == nullptr);
          QTest::keyClick(box, Qt::Key_Return);
        });
        poll->start();
        ArmIoFaults({3, ENOSPC, false, 0});  // the second block
        Press(*w, IdMakeFile);
      },
      testing::ExitedWithCode(101), "box: Runtime error 101 at 0001:0A9E\\.\\|Error\\|1\\|1");
  if (GetParam().exists) {
    EXPECT_EQ(FolderContents(Scratch.Path()), std::vector<fs::path>{path});
    const std::vector<char> kept = Bytes(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), previous);
  } else {
    EXPECT_EQ(FolderContents(Scratch.Path()), std::vector<fs::path>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Previous, MakeFileDeathTest,
                         testing::Values(Previous{"OldFile", true}, Previous{"NoFile", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

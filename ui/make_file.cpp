// The Make File command and its progress display.
#include <cstdio>

#include "engine/progress_cells.h"
#include "engine/tone_plan.h"
#include "engine/output/tone_writer.h"
#include "platform/accessibility.h"
#include "platform/drawing.h"
#include "platform/number_text.h"
#include "platform/window_services.h"
#include "ui/control_places.h"
#include "ui/tone_window.h"

namespace {

constexpr COLORREF ProgressEmptyGrey = 0x00808080;
constexpr COLORREF ProgressFillRed = 0x000000FF;
// Where the percentage and the bar stand while a file is written.
constexpr RECT ProgressStrip = {painted::ProgressLeft, painted::ProgressTop, painted::ProgressRight,
                                painted::ProgressBottom};

void NotifyProgress(ToneState&, void* context) {
  static_cast<ToneWindow*>(context)->ShowProgress();
}

}  // namespace

static_assert(FileNameLength <= sizeof(ToneState::FileName), "the edit's text must fit FileName");

void ToneWindow::MakeFileResponse(const Message&) { MakeFile(); }

void ToneWindow::MakeFile() {
  FileNameEdit->GetText(FileName, FileNameLength);
  const std::uint32_t size = PlanToneFile(*this);

  char text[80];
  FormatSizeQuestion(size, text, sizeof(text));
  if (MessageBox(HWindow(), text, "ATTENTION", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK) return;

  const HCURSOR keptCursor = SetCursor(LoadCursor(0, IDC_WAIT));
  if (!OpenToneFile(*this)) {
    SetCursor(keptCursor);
    // Blanks either side widen the box around its short text.
    char failure[sizeof OpenFailureText + 12];
    std::snprintf(failure, sizeof failure, "      %s      ", OpenFailureText);
    MessageBox(HWindow(), failure, nullptr, MB_OK | MB_ICONHAND);
    return;
  }

  if (const char* why = OutFile.Pending.Way == WriteWay::InPlace ? InPlaceReasonText(OutFile.Pending.Why) : nullptr) {
    // Said where a terminal or the session's log sees it; the name is the
    // edit's, which takes no control characters.
    std::fprintf(stderr, "orvanta: warning: %s ", FileName);
    std::fprintf(stderr, InPlaceWarning, why);
    std::fputc('\n', stderr);
  }

  ProgressFresh = true;
  ShowWindow(MakeFileButton->HWindow(), SW_HIDE);
  ShowWindow(ExitButton->HWindow(), SW_HIDE);
  ShowWindow(InfoButton->HWindow(), SW_HIDE);

  WriteToneFile(*this, NotifyProgress, this);

  // A short busy pause so that the full bar can be seen.
  for (int i = 0; i < 30000; ++i) (void)GetTickCount();

  ProgressRect = ProgressStrip;
  InvalidateRect(HWindow(), &ProgressRect, true);
  ReportProgress(HWindow(), ProgressStrip, "Progress", -1);

  ShowWindow(MakeFileButton->HWindow(), SW_SHOW);
  ShowWindow(ExitButton->HWindow(), SW_SHOW);
  ShowWindow(InfoButton->HWindow(), SW_SHOW);
  SetCursor(keptCursor);

  // What the window shows by its empty strip alone, told in words, with
  // the user back on the button they pressed.
  char done[sizeof(FileName) + 48];
  std::snprintf(done, sizeof(done), "File written: %s, %lu bytes.", FileName, static_cast<unsigned long>(size));
  AnnounceResult(MakeFileButton->HWindow(), done);
}

void ToneWindow::ShowProgress() {
  // No-break spaces of Windows-1252: each paints one cell of background.
  static const char bar[ProgressCells + 1] =
      "\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0"
      "\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0\xA0";

  const int cells = ProgressCellsFor(SamplesDone, SamplesTotal);
  const int percent = ProgressPercentFor(cells);
  char percentText[48];
  const int percentLength = FormatInteger(percentText, sizeof(percentText), percent, 0, " %");

  DrawDC = GetDC(HWindow());
  SetBkColor(DrawDC, GetNearestColor(DrawDC, PanelGrey));
  TextOut(DrawDC, painted::ProgressLeft, painted::ProgressTop, percentText, percentLength);
  if (ProgressFresh) {
    ProgressFresh = false;
    SetBkColor(DrawDC, GetNearestColor(DrawDC, ProgressEmptyGrey));
    TextOut(DrawDC, painted::ProgressBarLeft, painted::ProgressTop, bar, ProgressCells);
  }
  SetBkColor(DrawDC, GetNearestColor(DrawDC, ProgressFillRed));
  TextOut(DrawDC, painted::ProgressBarLeft, painted::ProgressTop, bar, cells);
  ReleaseDC(HWindow(), DrawDC);
  ReportProgress(HWindow(), ProgressStrip, "Progress", percent);
}

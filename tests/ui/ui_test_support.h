// Shared helpers of the main-window tests: a live window, its surface,
// clicks and answers to modal boxes.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "platform/drawing.h"
#include "platform/qt_bridge.h"
#include "platform/window_services.h"
#include "ui/tone_window.h"

// The layout shift the test run expects, from --layout-shift=N (0 when
// absent); ctest runs the suite once per screen width.
extern int TestLayoutShift;
int ExpectedShift();

void Settle();

// Creates and shows a main window; deletes it at the end unless it was
// destroyed already.
template <class W = ToneWindow>
class LiveWindow {
 public:
  LiveWindow() : window_(new W(nullptr, "Orvanta")) {
    window_->Create();
    window_->Show(SW_SHOW);
    handle_ = window_->HWindow();
    Settle();
  }
  ~LiveWindow() {
    if (window_ != nullptr) delete window_;
    Settle();
  }
  W* operator->() const { return window_; }
  W& operator*() const { return *window_; }
  HWND Handle() const { return handle_; }
  // For tests that end the window themselves.
  void Forget() { window_ = nullptr; }

 private:
  W* window_;
  HWND handle_ = 0;
};

QImage Surface(const ToneWindow& w);
// Invalidates the whole client area and lets Paint run.
QImage Repainted(const ToneWindow& w);

COLORREF PixelAt(const QImage& image, int x, int y);

void Click(const Control* control);
void Press(ToneWindow& w, int id);  // clicks the push button with this id

// The pixels of a bitmap as DrawBitmapAt copies them.
QImage BitmapPixels(HBITMAP bitmap);

// Under an application-wide font, as a desktop's font setting gives one.
class DesktopFont {
 public:
  explicit DesktopFont(const QFont& font) : kept_(QApplication::font()) { QApplication::setFont(font); }
  ~DesktopFont() { QApplication::setFont(kept_); }

 private:
  QFont kept_;
};

// Fonts a desktop may give the toolkit, from small to large.
inline const char* const kDesktopFonts[] = {"DejaVu Sans,9",  "DejaVu Sans,10",      "DejaVu Sans,12",
                                            "DejaVu Serif,12", "DejaVu Sans Mono,14", "DejaVu Sans,16"};

// Under an application-wide style sheet, as a desktop tool sets one (as
// qt6ct's do, one that reshapes scroll bars, frames, buttons and edits).
class DesktopStyleSheet {
 public:
  DesktopStyleSheet() {
    qApp->setStyleSheet(
        "QScrollBar { background: palette(dark); margin: 0px; }"
        "QScrollBar::handle { background: palette(highlight); border-radius: 4px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; subcontrol-origin: none; }"
        "QFrame, QLineEdit { border: none; }"
        "QPushButton, QLineEdit, QLabel { font: italic 16pt \"DejaVu Serif\"; color: palette(highlight); }");
  }
  ~DesktopStyleSheet() { qApp->setStyleSheet(QString()); }
};

// What a modal widget showed, and an action that closes it.
struct ModalSeen {
  bool seen = false;
  QString className;
  QString title;
  QString text;
  int icon = -1;  // QMessageBox::Icon, -1 for other widgets
};
enum class ModalAnswer { Enter, Escape, ClickOk };
// Starts polling for the next modal widget; when it appears, records it
// into *seen and answers it.
void AnswerNextModal(ModalSeen* seen, ModalAnswer answer);
// Answers the next count modal widgets alike, recording each in order.
void AnswerModals(std::vector<ModalSeen>* seen, ModalAnswer answer, int count);

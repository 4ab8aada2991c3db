/*
 * Drives a real main window from a test and reads back its pixels. A push button is found by its
 * id and clicked through Qt; where a paint must come first, short rounds of the event loop run
 * before the surface is read. A modal box blocks the code that opens it, so its answer is arranged
 * beforehand: a timer fires in the box's own event loop, records what it shows and closes it.
 */
#include "tests/ui/ui_test_support.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdlib>

#include <gtest/gtest.h>

int TestLayoutShift = 0;

int ExpectedShift() { return TestLayoutShift; }

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage Surface(const ToneWindow& w) { return ClientSurface(w.HWindow()); }

QImage Repainted(const ToneWindow& w) {
  InvalidateRect(w.HWindow(), nullptr, true);
  Settle();
  return Surface(w);
}

// COLORREF keeps red in the low byte, QRgb in the third, so opaque red 0xFFFF0000 becomes
// 0x000000FF; alpha is dropped.
COLORREF PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

void Click(const Control* control) {
  auto* button = qobject_cast<QAbstractButton*>(WidgetOf(control->HWindow()));
  ASSERT_NE(button, nullptr);
  button->click();
}

void Press(ToneWindow& w, int id) {
  const Button* buttons[] = {w.MakeFileButton,   w.ExitButton, w.OutputModeButton,
                             w.SampleSizeButton, w.SampleRateButton, w.InfoButton,
                             w.WaveShapeButton};
  for (const Button* b : buttons) {
    if (b->Id() == id) {
      Click(b);
      return;
    }
  }
  FAIL() << "no button " << id;
}

QImage BitmapPixels(HBITMAP bitmap) {
  BITMAP info = {};
  if (GetObject(bitmap, sizeof(info), &info) == 0) return {};
  Window scratch(nullptr, "scratch");
  scratch.Attr = {WS_CAPTION, 0, 0, info.bmWidth + 64, info.bmHeight + 64};
  scratch.Create();
  scratch.Show(SW_SHOW);
  // The window's own painting must be over before the copy, or it could cover the bitmap.
  Settle();
  HDC dc = GetDC(scratch.HWindow());
  HDC memory = CreateCompatibleDC(dc);
  SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  DeleteDC(memory);
  ReleaseDC(scratch.HWindow(), dc);
  return ClientSurface(scratch.HWindow()).copy(0, 0, info.bmWidth, info.bmHeight);
}

namespace {

// Polls for modal widgets; records and answers up to count of them.
void Answer(std::function<void(const ModalSeen&)> record, ModalAnswer answer, int count) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  // The widget answered last; while it is still closing it is not new.
  auto last = std::make_shared<QPointer<QWidget>>();
  // Shared because the lambda's own copies are const. The count must be at least 1, since polling
  // ends when it reaches 0.
  auto left = std::make_shared<int>(count);
  QObject::connect(timer, &QTimer::timeout, [timer, record, answer, last, left] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last->data()) return;
    *last = modal;
    ModalSeen seen;
    seen.seen = true;
    seen.className = modal->metaObject()->className();
    seen.title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen.text = box->text();
      seen.icon = box->icon();
    }
    record(seen);
    // After the last widget the timer stops before the answer is sent; deleteLater keeps it and
    // this lambda alive until the call is over.
    if (--*left == 0) {
      timer->stop();
      timer->deleteLater();
    }
    switch (answer) {
      case ModalAnswer::Enter:
        QTest::keyClick(modal, Qt::Key_Return);
        break;
      case ModalAnswer::Escape:
        QTest::keyClick(modal, Qt::Key_Escape);
        break;
      case ModalAnswer::ClickOk:
        for (QPushButton* b : modal->findChildren<QPushButton*>()) {
          if (b->text().remove('&') == "OK") {
            b->click();
            break;
          }
        }
        break;
    }
  });
  timer->start();
}

}  // namespace

void AnswerModals(std::vector<ModalSeen>* seen, ModalAnswer answer, int count) {
  Answer([seen](const ModalSeen& s) { seen->push_back(s); }, answer, count);
}

// Returns at once, so call it before opening the box, and keep seen alive until the answer.
void AnswerNextModal(ModalSeen* seen, ModalAnswer answer) {
  Answer([seen](const ModalSeen& s) { *seen = s; }, answer, 1);
}

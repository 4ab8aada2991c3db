#include "tests/ui/ui_test_support.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest/QTest>
#include <cstdlib>

#include <gtest/gtest.h>

int ExpectedShift() {
  const char* value = std::getenv("ORVANTA_TEST_SHIFT");
  return value == nullptr ? 0 : std::atoi(value);
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QImage Surface(const ToneWindow& w) { return ClientSurface(w.HWindow()); }

QImage Repainted(const ToneWindow& w) {
  InvalidateRect(w.HWindow(), nullptr, true);
  Settle();
  return Surface(w);
}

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
  HDC dc = GetDC(scratch.HWindow());
  HDC memory = CreateCompatibleDC(dc);
  SelectObject(memory, bitmap);
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  DeleteDC(memory);
  ReleaseDC(scratch.HWindow(), dc);
  return ClientSurface(scratch.HWindow()).copy(0, 0, info.bmWidth, info.bmHeight);
}

void AnswerNextModal(ModalSeen* seen, ModalAnswer answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, seen, answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    timer->stop();
    timer->deleteLater();
    seen->seen = true;
    seen->className = modal->metaObject()->className();
    seen->title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen->text = box->text();
      seen->icon = box->icon();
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
          const QString t = b->text().remove('&');
          if (t == "OK") {
            b->click();
            return;
          }
        }
        break;
    }
  });
  timer->start();
}

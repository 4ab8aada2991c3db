// The window, the Info dialog and both message boxes, pixel for pixel as
// the reference pictures in tests/ui/looks show them: the same pictures on
// every Qt release the program builds with, in every locale and under
// every desktop's dialog conventions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QtTest/QTest>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "tests/ui/ui_test_support.h"

namespace fs = std::filesystem;

namespace {

// The reference picture of one view at this run's screen width.
QString ReferencePath(const char* view) {
  return QStringLiteral(ORVANTA_LOOKS_DIR "/%1-%2.png").arg(view).arg(ExpectedShift() ? 1024 : 800);
}

// How many pixels differ from the reference (all of them when the sizes
// differ); with ORVANTA_NEW_LOOKS set, the picture seen is left there to
// be looked at or taken as the new reference.
int PixelsOffReference(const char* view, const QImage& seen) {
  if (const char* folder = std::getenv("ORVANTA_NEW_LOOKS")) {
    seen.save(QDir(folder).filePath(QFileInfo(ReferencePath(view)).fileName()));
  }
  const QImage reference = QImage(ReferencePath(view)).convertToFormat(QImage::Format_RGB32);
  const QImage image = seen.convertToFormat(QImage::Format_RGB32);
  if (reference.size() != image.size()) return image.width() * image.height();
  int off = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) off += reference.pixel(x, y) != image.pixel(x, y);
  }
  return off;
}

// The window after one step of each bar (which gives each value text its
// fixed-width form), as it shows on screen, controls included.
QImage MainWindowLook(ToneWindow& w) {
  w.LengthBar->Scroll(SB_LINEDOWN);
  w.LeftFreqBar->Scroll(SB_LINEDOWN);
  w.RightFreqBar->Scroll(SB_LINEUP);
  Settle();
  return WidgetOf(w.HWindow())->grab().toImage();
}

// The pictures of the modal widgets that open shows, each answered with
// Enter once it has been drawn.
std::vector<QImage> ModalLooks(const std::function<void()>& open) {
  std::vector<QImage> looks;
  QPointer<QWidget> last;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last || !modal->isVisible()) return;
    last = modal;
    // Drawn as the user sees it: active, its focus on a button.
    modal->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
    EXPECT_TRUE(QTest::qWaitFor([modal] { return modal->focusWidget() && modal->focusWidget()->hasFocus(); }));
    // The focus change's own updates, posted, are handled before the grab.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    looks.push_back(modal->grab().toImage());
    QTest::keyClick(modal, Qt::Key_Return);
  });
  poll.start();
  open();
  return looks;
}

struct Looks {
  QImage main, info, sizeBox, errorBox;
};

Looks Take() {
  Looks looks;
  LiveWindow w;
  looks.main = MainWindowLook(*w);
  const std::vector<QImage> info = ModalLooks([&] { Press(*w, IdInfo); });
  // A name in a folder that is not there: the size box, then the error box.
  w->FileNameEdit->SetText("/nonexistent-folder-of-orvanta-tests/x.wav");
  const std::vector<QImage> boxes = ModalLooks([&] { Press(*w, IdMakeFile); });
  if (info.size() == 1) looks.info = info[0];
  if (boxes.size() == 2) {
    looks.sizeBox = boxes[0];
    looks.errorBox = boxes[1];
  }
  return looks;
}

void ExpectReferenceLooks(const Looks& looks, const std::string& where) {
  EXPECT_EQ(PixelsOffReference("main", looks.main), 0) << where;
  EXPECT_EQ(PixelsOffReference("info", looks.info), 0) << where;
  EXPECT_EQ(PixelsOffReference("size-box", looks.sizeBox), 0) << where;
  EXPECT_EQ(PixelsOffReference("error-box", looks.errorBox), 0) << where;
}

TEST(Look, WindowDialogAndBoxesAreTheReferencePictures) { ExpectReferenceLooks(Take(), "plain"); }

// A locale with a decimal comma, made for the test from the C library's
// locale sources into a folder of its own.
class CommaLocale {
 public:
  CommaLocale() {
    std::string name = (fs::temp_directory_path() / "orvanta-locale-XXXXXX").string();
    if (!mkdtemp(name.data())) return;
    folder_ = name;
    const std::string command = "localedef -i de_DE -f UTF-8 " + (folder_ / "de_DE.UTF-8").string() + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // localedef reports warnings with status 1 and still writes the locale.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1) return;
    kept_ = std::setlocale(LC_ALL, nullptr);
    setenv("LOCPATH", folder_.c_str(), 1);
    made_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  }
  ~CommaLocale() {
    if (!kept_.empty()) std::setlocale(LC_ALL, kept_.c_str());
    unsetenv("LOCPATH");
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  bool Made() const { return made_; }

 private:
  fs::path folder_;
  std::string kept_;
  bool made_ = false;
};

TEST(Look, IsTheSameUnderADecimalCommaLocale) {
  CommaLocale comma;
  if (!comma.Made()) GTEST_SKIP() << "cannot make the de_DE.UTF-8 locale (localedef and the locales package)";
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  ExpectReferenceLooks(Take(), "de_DE.UTF-8");
}

}  // namespace

#include "platform/system_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

namespace {

// Condensed: the classic font is narrower than DejaVu Sans, and the fixed
// layout leaves no room for wider texts (a five-digit value text would run
// into its label, a frame title past its frame).
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kStyle = "Condensed Bold";

QString FontFamily() {
  static QString family = [] {
    // Where the desktop's fonts hold the face already (Debian's
    // fonts-dejavu-extra puts this very file there), registering the file
    // again would only read and index it once more before the first frame.
    if (QFontDatabase::styles(kFamily).contains(kStyle)) return QString(kFamily);
    int id = QFontDatabase::addApplicationFont(kFontFile);
    QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? QString(kFamily) : families.front();
  }();
  return family;
}

}  // namespace

QFont SystemFont() {
  QFont font(FontFamily());
  font.setBold(true);
  // The condensed face shares the family name; the stretch picks it.
  font.setStretch(QFont::SemiCondensed);
  font.setPixelSize(13);
  font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setKerning(false);
  return font;
}

DialogBaseUnits DialogUnits() {
  QFontMetrics metrics(SystemFont());
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int width = metrics.horizontalAdvance(letters);
  return {(width + 26) / 52, metrics.height()};
}

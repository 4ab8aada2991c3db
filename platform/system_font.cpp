#include "platform/system_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

QString FontFamily() {
  static QString family = [] {
    int id = QFontDatabase::addApplicationFont(kFontFile);
    QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? QString("DejaVu Sans") : families.front();
  }();
  return family;
}

}  // namespace

QFont SystemFont() {
  QFont font(FontFamily());
  font.setBold(true);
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

#include "platform/system_font.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <string>

namespace {

// Condensed: the classic font is narrower than DejaVu Sans, and the fixed
// layout leaves no room for wider texts (a five-digit value text would run
// into its label, a frame title past its frame).
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";

constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kStyle = "Condensed Bold";

// The classic face is drawn without anti-aliasing, like the classic system
// font; the faces that stand in for the characters it lacks (Chinese,
// Japanese, ...) are smoothed as the desktop smooths them, or dense
// characters turn into blots. A font that forbids smoothing forbids it to
// its stand-ins too, so the ban is put on the one face, through fontconfig,
// which the toolkit asks whether to smooth each face it loads.
void DrawClassicFaceUnsmoothed() {
  const std::string rule = std::string(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <test name="fullname"><string>)") + kFamily + " " + kStyle + R"(</string></test>
    <edit name="antialias" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";
  FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(rule.c_str()), FcFalse);
}

QString FontFamily() {
  static QString family = [] {
    DrawClassicFaceUnsmoothed();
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

// While the toolkit scales for a screen it smooths every face it is not
// told outright to leave alone, whatever fontconfig says.
bool ScalingForAScreen() {
  if (!qGuiApp) return false;
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->devicePixelRatio() != 1.0) return true;
  }
  return false;
}

}  // namespace

QFont SystemFont() {
  QFont font(FontFamily());
  font.setBold(true);
  // The condensed face shares the family name; the stretch picks it.
  font.setStretch(QFont::SemiCondensed);
  font.setPixelSize(13);
  const auto strategy = ScalingForAScreen() ? QFont::NoAntialias | QFont::PreferMatch : QFont::PreferMatch;
  font.setStyleStrategy(QFont::StyleStrategy(strategy));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setKerning(false);
  // Every property is the font's own: a widget given it takes nothing from
  // the application's font, which the desktop may set.
  font.setResolveMask(QFont::AllPropertiesResolved);
  return font;
}

DialogBaseUnits DialogUnits() {
  QFontMetrics metrics(SystemFont());
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  int width = metrics.horizontalAdvance(letters);
  return {(width + 26) / 52, metrics.height()};
}

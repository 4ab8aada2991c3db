// Draws the program's pictures and icon and writes them as BMP, ICO and PNG
// files. The output is the same, byte for byte, at every run.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "resources/bitmap_writer.h"
#include "resources/gen/banner_drawing.h"
#include "resources/gen/quantise.h"
#include "resources/gen/wave_symbols.h"

namespace {

const char* const kScriptFont = "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf";
const char* const kSubtitleFont = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

// Registers the font file with Qt and returns the first family it holds. A failed load gives id -1
// and an empty list, and either one ends the program, so callers never get an empty result.
QString LoadFontFamily(const char* path) {
  const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
  const QStringList families = QFontDatabase::applicationFontFamilies(id);
  if (id < 0 || families.isEmpty()) {
    std::fprintf(stderr, "orvanta-resgen: cannot load font %s\n", path);
    std::exit(1);
  }
  return families.first();
}

// Truncating drops the tail of a longer earlier file. The explicit flush matters because QFile
// buffers: an error met only when the destructor closes the file would go unreported.
void WriteFile(const QDir& dir, const QString& name, const std::vector<std::uint8_t>& bytes) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) !=
          qint64(bytes.size()) ||
      !file.flush()) {
    std::fprintf(stderr, "orvanta-resgen: cannot write %s\n", qPrintable(file.fileName()));
    std::exit(1);
  }
}

void WritePng(const QDir& dir, const QString& name, const QImage& image) {
  if (!image.save(dir.filePath(name), "PNG")) {
    std::fprintf(stderr, "orvanta-resgen: cannot write %s\n", qPrintable(dir.filePath(name)));
    std::exit(1);
  }
}

}  // namespace

// Returns 2 for wrong usage and 1 for a failure. The helpers above leave through std::exit, so the
// catch below sees only exceptions, such as those thrown while drawing or encoding.
int main(int argc, char** argv) {
  // Fonts need a GUI application object, but never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The constructor reads QT_QPA_PLATFORM, so the variable must be set by now. It also removes
  // Qt's own options from argc and argv, which is why the argument count is checked afterwards.
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvanta-resgen OUTPUT-FOLDER\n");
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(dir.path())) {
    std::fprintf(stderr, "orvanta-resgen: cannot create %s\n", argv[1]);
    return 1;
  }
  try {
    // Braced initialisers run left to right, so the script font is loaded, and reported if
    // missing, first.
    const BannerFonts fonts{LoadFontFamily(kScriptFont), LoadFontFamily(kSubtitleFont)};
    WriteFile(dir, "wave.bmp", EncodeBmp(DrawBanner(fonts)));
    WriteFile(dir, "wave@2x.bmp", EncodeBmp(DrawBanner(fonts, 2)));
    WriteFile(dir, "sine.bmp", EncodeBmp(DrawSineSymbol()));
    WriteFile(dir, "square.bmp", EncodeBmp(DrawSquareSymbol()));

    const IndexedImage icon = DrawProgramIcon();
    WriteFile(dir, "orvanta_2.ico", EncodeIco(icon));
    // Copies for the desktop's icon theme; plain pixel doubling keeps the
    // tile's hard edges.
    const QImage iconImage = ToTrueColour(icon);
    WritePng(dir, "orvanta.png", iconImage);
    // 64 and 128 are whole multiples of the 32-pixel icon, so each pixel becomes an exact 2 x 2 or
    // 4 x 4 block.
    WritePng(dir, "orvanta-64.png", iconImage.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    WritePng(dir, "orvanta-128.png", iconImage.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvanta-resgen: %s\n", e.what());
    return 1;
  }
  return 0;
}

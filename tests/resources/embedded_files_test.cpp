/*
 * Ties the embedded pictures to the image files on disk and to a second decoder. Each row of the
 * table goes through three tests: its bytes equal the file's, its name is found in other letter
 * cases, and Qt sees the same pixels as the test reader. The last test stands apart from the table
 * and fixes the complete list of names, including WAVE@2X, which the table leaves out.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <fstream>
#include <iterator>

#include "tests/resources/embedded_pictures.h"

namespace {

// A file that cannot be opened gives an empty vector and no error, so the caller has to check for
// that.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct EmbeddedCase {
  const char* name;
  const char* file;
  const char* qtFormat;
};

const EmbeddedCase kFiles[] = {
    {"WAVE", "wave.bmp", "BMP"},
    {"SINE", "sine.bmp", "BMP"},
    {"SQUARE", "square.bmp", "BMP"},
    {"ORVANTA_2", "orvanta_2.ico", "ICO"},
};

class EmbeddedFileTest : public testing::TestWithParam<EmbeddedCase> {};

TEST_P(EmbeddedFileTest, BytesAreTheCommittedFile) {
  const std::vector<std::uint8_t> onDisk =
      ReadWholeFile(std::string(ORVANTA_IMAGES_DIR) + "/" + GetParam().file);
  // EmbeddedBytes is empty for an unknown name, so without this check a missing file and a missing
  // picture would compare equal.
  ASSERT_FALSE(onDisk.empty());
  EXPECT_EQ(EmbeddedBytes(GetParam().name), onDisk);
}

TEST_P(EmbeddedFileTest, FoundWithoutRegardToCase) {
  const EmbeddedFile* file = FindEmbeddedFile(GetParam().name);
  ASSERT_NE(file, nullptr);
  std::string lower = GetParam().name;
  // The cast matters because tolower is undefined for negative values, which a plain char may
  // hold.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  std::string mixed = lower;
  mixed[0] = char(std::toupper(static_cast<unsigned char>(mixed[0])));
  // Comparing pointers asks for the very same entry, not just one with equal contents.
  EXPECT_EQ(FindEmbeddedFile(lower.c_str()), file);
  EXPECT_EQ(FindEmbeddedFile(mixed.c_str()), file);
}

// A second, independent decoder must see the same pixels as the test reader.
TEST_P(EmbeddedFileTest, QtDecodesTheSamePixels) {
  const std::vector<std::uint8_t> bytes = EmbeddedBytes(GetParam().name);
  QImage qt = QImage::fromData(
      QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
      GetParam().qtFormat);
  ASSERT_FALSE(qt.isNull());
  // One common format lets pixel() be compared channel by channel, alpha included, whatever depth
  // Qt decoded to.
  qt = qt.convertToFormat(QImage::Format_ARGB32);
  std::string error;
  PaletteImage ours;
  if (std::string(GetParam().qtFormat) == "ICO") {
    auto ico = ReadIco(bytes, error);
    ASSERT_TRUE(ico) << error;
    ours = ico->image;
  } else {
    auto bmp = ReadBmp(bytes, error);
    ASSERT_TRUE(bmp) << error;
    ours = bmp->image;
  }
  // The loops run over the reader's size, so the sizes must agree before Qt's image is read at
  // those places.
  ASSERT_EQ(qt.width(), ours.width);
  ASSERT_EQ(qt.height(), ours.height);
  int mismatches = 0;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) {
      const QRgb p = qt.pixel(x, y);
      const Colour c = ours.At(x, y);
      // A pixel that is not fully opaque counts as a mismatch even when its colour agrees.
      mismatches += qAlpha(p) != 255 || qRed(p) != c.r || qGreen(p) != c.g || qBlue(p) != c.b;
    }
  EXPECT_EQ(mismatches, 0);
}

// The names serve as test name suffixes, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pictures, EmbeddedFileTest, testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EmbeddedFiles, HoldsExactlyTheProgramsPictures) {
  std::vector<std::string> names;
  for (const EmbeddedFile& f : AllEmbeddedFiles()) names.push_back(f.name);
  // Comparing vectors fixes the order of the entries as well as the names.
  EXPECT_EQ(names, (std::vector<std::string>{"WAVE", "WAVE@2X", "SINE", "SQUARE", "ORVANTA_2"}));
  // One letter too many and one too few: a lookup that matched only a prefix would fail here.
  EXPECT_EQ(FindEmbeddedFile("WAVES"), nullptr);
  EXPECT_EQ(FindEmbeddedFile("WAV"), nullptr);
  EXPECT_EQ(FindEmbeddedFile(""), nullptr);
  EXPECT_EQ(FindEmbeddedFile(nullptr), nullptr);
}

}  // namespace

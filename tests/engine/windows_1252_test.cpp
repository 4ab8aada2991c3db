#include "engine/windows_1252.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/output/file_service.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

TEST(Windows1252, ConvertsBothWays) {
  const struct {
    const char* ansi;
    const char* utf8;
  } cases[] = {
      {"anyname.wav", "anyname.wav"},
      {"ton\xE9 \x80.wav", "ton\xC3\xA9 \xE2\x82\xAC.wav"},  // é and the euro sign
      {"\x9F\xA0\xFF", "\xC5\xB8\xC2\xA0\xC3\xBF"},          // Ÿ, no-break space, ÿ
      {"\x81", "\xC2\x81"},  // an undefined byte keeps its C1 code point
      {"", ""},
  };
  for (const auto& c : cases) {
    char utf8[64];
    ASSERT_TRUE(Windows1252ToUtf8(c.ansi, utf8, sizeof utf8)) << c.utf8;
    EXPECT_STREQ(utf8, c.utf8);
    char ansi[64];
    ASSERT_TRUE(Utf8ToWindows1252(c.utf8, ansi, sizeof ansi)) << c.utf8;
    EXPECT_STREQ(ansi, c.ansi);
  }
}

TEST(Windows1252, RefusesRatherThanSubstitutes) {
  const char* refused[] = {
      "\xE3\x81\x82",      // a kana letter: no byte for it
      "caf\xE9",           // not UTF-8
      "\xC0\xAF",          // an overlong form
      "\xED\xA0\x80",      // a surrogate
      "\xF0\x9F\x8E\xB5",  // a musical note
  };
  for (const char* text : refused) {
    char ansi[16] = "untouched";
    EXPECT_FALSE(Utf8ToWindows1252(text, ansi, sizeof ansi)) << text;
    EXPECT_STREQ(ansi, "");
  }
  // Too small a buffer fails whole, never cut.
  char small[4] = "xyz";
  EXPECT_FALSE(Utf8ToWindows1252("abcd", small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(Windows1252ToUtf8("\xE9\xE9", small, sizeof small));
  EXPECT_STREQ(small, "");
}

// A name reaches the file system byte for byte: UTF-8 in any script, and
// bytes that are no UTF-8 at all alike.
TEST(FileService, CreatesTheNameWithExactlyItsBytes) {
  const char* names[] = {
      "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82 \xC5\x82.wav",  // Cyrillic "test", Polish l-stroke
      "\xE4\xB8\xAD\xE6\x96\x87.wav",                      // CJK
      "ton\xE9 \x80.wav",                                      // not UTF-8
  };
  for (const char* name : names) {
    ScratchFolder dir("orvanta-name-");
    const std::string path = (dir.Path() / name).string();
    OutputFile file;
    BindOutput(file, path.c_str());
    CreateOutput(file, 1);
    ASSERT_EQ(IoResult(), 0) << name;
    CloseOutput(file);
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir.Path())) made.push_back(entry.path().filename().string());
    EXPECT_EQ(made, std::vector<std::string>{name});
  }
}

}  // namespace

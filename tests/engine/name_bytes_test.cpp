#include "engine/utf8.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/output/file_service.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

struct Decoded {
  const char* text;
  std::size_t length;  // 0: no character starts at the text's first byte
  char32_t code;
};

TEST(Utf8, DecodesWellFormedSequencesAndNothingElse) {
  const Decoded cases[] = {
      {"a", 1, U'a'},
      {"\x7F", 1, 0x7F},
      {"\xC2\x80", 2, 0x80},                   // the least two-byte character
      {"\xC3\xA9t\xC3\xA9", 2, 0xE9},          // only the first character counts
      {"\xE2\x82\xAC", 3, 0x20AC},             // the euro sign
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x9F\x8E\xB5", 4, 0x1F3B5},        // a musical note
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},       // the last code point
      {"\x80", 0, 0},                          // a continuation byte alone
      {"\xC0\xAF", 0, 0},                      // overlong forms
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      {"\xED\xA0\x80", 0, 0},                  // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},              // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xE2\x82", 0, 0},                      // cut short by the end
      {"\xE2\x82z", 0, 0},                     // cut short by a new character
      {"\xFF", 0, 0},
  };
  for (const Decoded& c : cases) {
    char32_t code = 0;
    EXPECT_EQ(utf8::DecodeAt(c.text, 0, code), c.length) << c.text;
    if (c.length > 0) {
      EXPECT_EQ(code, c.code) << c.text;
      EXPECT_EQ(utf8::EncodedSize(code), c.length) << c.text;
    }
  }
  char32_t code = 0;
  EXPECT_EQ(utf8::DecodeAt("ab", 2, code), 0u);  // at the end
}

TEST(Utf8, BoundariesNeverSplitASequence) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5";  // a, é, €, a note
  const std::size_t expected[] = {0, 1, 1, 3, 3, 3, 6, 6, 6, 6, 10, 10};
  for (std::size_t at = 0; at < std::size(expected); ++at) {
    EXPECT_EQ(utf8::BoundaryAtOrBefore(text, at), expected[at]) << at;
  }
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

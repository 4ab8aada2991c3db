#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Parse(std::vector<const char*> args, CliOptions& options, std::string& err) {
  args.insert(args.begin(), "orvanta-cli");
  std::string out;
  return ParseCliOptions(static_cast<int>(args.size()), args.data(), options, out, err);
}

TEST(CliOptions, Defaults) {
  CliOptions o;
  std::string err;
  ASSERT_EQ(Parse({}, o, err), -1);
  EXPECT_EQ(o.File, "anyname.wav");
  EXPECT_EQ(o.Channels, 2);
  EXPECT_EQ(o.Bits, 16);
  EXPECT_EQ(o.Rate, 22050u);
  EXPECT_EQ(o.LengthTenths, 10);
  EXPECT_EQ(o.LeftFreq, 440);
  EXPECT_EQ(o.RightFreq, 1000);
  EXPECT_FALSE(o.Square || o.SizeOnly || o.Quiet);
}

TEST(CliOptions, EveryOptionIsRead) {
  CliOptions o;
  std::string err;
  ASSERT_EQ(Parse({"out.wav", "--mode", "mono", "--bits", "8", "--rate", "44100", "--length", "2.5", "--left",
                   "0", "--right", "10000", "--shape", "square", "--size-only", "--quiet"},
                  o, err),
            -1)
      << err;
  EXPECT_EQ(o.File, "out.wav");
  EXPECT_EQ(o.Channels, 1);
  EXPECT_EQ(o.Bits, 8);
  EXPECT_EQ(o.Rate, 44100u);
  EXPECT_EQ(o.LengthTenths, 25);
  EXPECT_EQ(o.LeftFreq, 0);
  EXPECT_EQ(o.RightFreq, 10000);
  EXPECT_TRUE(o.Square && o.SizeOnly && o.Quiet);
}

TEST(CliOptions, Lengths) {
  const struct {
    const char* text;
    int tenths;  // 0: refused
  } cases[] = {{"2.5", 25}, {"10", 100}, {"0.1", 1}, {"10.0", 100}, {"1", 10}, {"07.5", 75},
               {"0.15", 0}, {"abc", 0},  {"0", 0},   {"10.1", 0},   {"", 0},   {".5", 0},
               {"1.", 0},   {"-1", 0},   {"1e1", 0}, {"0.0", 0},    {"100", 0}, {"5,5", 0}};
  for (const auto& c : cases) {
    CliOptions o;
    std::string err;
    const int rc = Parse({"--length", c.text}, o, err);
    if (c.tenths > 0) {
      EXPECT_EQ(rc, -1) << c.text << err;
      EXPECT_EQ(o.LengthTenths, c.tenths) << c.text;
    } else {
      EXPECT_EQ(rc, 2) << c.text;
      EXPECT_NE(err.find("--length"), std::string::npos) << err;
      EXPECT_NE(err.find("0.1 to 10.0"), std::string::npos) << err;
    }
  }
}

TEST(CliOptions, RefusedValuesNameTheOptionAndItsValues) {
  static const std::string longName(80, 'n');
  static std::string accentedName80;
  for (int i = 0; i < 80; ++i) accentedName80 += "\xC3\xA9";
  const struct {
    std::vector<const char*> args;
    const char* option;
    const char* allowed;
  } cases[] = {
      {{"--mode", "quad"}, "--mode", "stereo, mono"},
      {{"--bits", "12"}, "--bits", "16, 8"},
      {{"--rate", "48000"}, "--rate", "11025, 22050, 44100"},
      {{"--shape", "saw"}, "--shape", "sine, square"},
      {{"--left", "10001"}, "--left", "0 to 10000"},
      {{"--left", "4.5"}, "--left", "0 to 10000"},
      {{"--right", "-3"}, "--right", ""},
      {{"--right", "abc"}, "--right", "0 to 10000"},
      {{"--volume", "3"}, "--volume", "--mode"},
      {{"a.wav", "b.wav"}, "b.wav", "--mode"},
      {{"--bits"}, "--bits", ""},
      {{longName.c_str()}, "FILE", "at most 79"},
      // Counted in characters as held: 79 two-byte UTF-8 letters fit, 80 do not.
      {{accentedName80.c_str()}, "FILE", "at most 79"},
      {{"\xE3\x81\x82.wav"}, "FILE", "Windows-1252"},  // a kana letter
      {{"bad\xE9.wav"}, "FILE", "Windows-1252"},      // not UTF-8
  };
  for (const auto& c : cases) {
    CliOptions o;
    std::string err;
    EXPECT_EQ(Parse(c.args, o, err), 2) << c.option;
    EXPECT_NE(err.find(c.option), std::string::npos) << err;
    EXPECT_NE(err.find(c.allowed), std::string::npos) << err;
  }
}

TEST(CliOptions, AccentedNamesFitByCharacter) {
  std::string name;
  for (int i = 0; i < 79; ++i) name += "\xC3\xA9";  // 158 bytes of UTF-8, 79 characters
  CliOptions o;
  std::string err;
  EXPECT_EQ(Parse({name.c_str()}, o, err), -1) << err;
  EXPECT_EQ(o.File, name);
}

TEST(CliOptions, Frequencies) {
  for (const char* ok : {"0", "1", "440", "10000", "00440"}) EXPECT_EQ(CheckFrequency(ok), "") << ok;
  for (const char* bad : {"", "10001", "99999", "100000", "-1", "+5", "1.0", " 5"}) EXPECT_NE(CheckFrequency(bad), "") << bad;
}

}  // namespace

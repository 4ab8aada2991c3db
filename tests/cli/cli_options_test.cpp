/*
 * Tests the command-line parser inside the test process, without starting the binary. A case goes
 * through Parse, or straight to ParseCliOptions where the help text is read, and the result code
 * is checked first: -1 when the words are accepted, 0 after help, 2 when they are refused. Then
 * the filled CliOptions or the error text is examined. Cases that loop make new options and a new
 * error string on each turn, so nothing carries over from the case before.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the words by value so that it can put the program name in front, where argv[0] belongs;
// callers list only what a user would type after it. Text meant for standard output is dropped
// here.
int Parse(std::vector<const char*> args, CliOptions& options, std::string& err) {
  args.insert(args.begin(), "orvanta-cli");
  std::string out;
  return ParseCliOptions(static_cast<int>(args.size()), args.data(), options, out, err);
}

// The expected values are written out as numbers, so a change to the shared defaults fails here
// even though FollowTheSharedSettings would go along with it. Length is held in tenths of a
// second: 10 is 1.0 s.
TEST(CliOptions, Defaults) {
  CliOptions o;
  std::string err;
  ASSERT_EQ(Parse({}, o, err), -1);
  EXPECT_EQ(o.File, "anyname.wav");
  // The window's defaults: stereo, 16 bit, 22050, 1.0 s, 440 and 1000 Hz, sine.
  EXPECT_TRUE(o.Tone == (ToneSettings{2, 16, 22050, 10, 440, 1000, false}));
  EXPECT_FALSE(o.SizeOnly || o.Quiet);
}

TEST(CliOptions, EveryOptionIsReadInLongAndShortForm) {
  // Three spellings of one command line, which must all give the same settings. The last one
  // bundles two flags in "-qn", joins values to their letters and puts the file name after "--".
  // The length 2.5 becomes 25 tenths, and 0 and 10000 are the two ends of the frequency range.
  const std::vector<std::vector<const char*>> forms = {
      {"out.wav", "--mode", "mono", "--bits", "8", "--rate", "44100", "--length", "2.5", "--left", "0", "--right",
       "10000", "--shape", "square", "--size-only", "--quiet"},
      {"out.wav", "-m", "mono", "-b", "8", "-r", "44100", "-l", "2.5", "-L", "0", "-R", "10000", "-s", "square",
       "-n", "-q"},
      {"-qn", "-mmono", "-b8", "-r44100", "-l2.5", "-L0", "-R10000", "-ssquare", "--", "out.wav"},
  };
  for (const auto& args : forms) {
    CliOptions o;
    std::string err;
    ASSERT_EQ(Parse(args, o, err), -1) << err;
    EXPECT_EQ(o.File, "out.wav");
    EXPECT_TRUE(o.Tone == (ToneSettings{1, 8, 44100, 25, 0, 10000, true}));
    EXPECT_TRUE(o.SizeOnly && o.Quiet);
  }
}

TEST(CliOptions, FlagsTakeNoValue) {
  // A value is refused even when it agrees with the flag, as in "--size-only=1". The message has
  // to repeat the whole argument, value included, not just the option's name.
  for (const char* arg : {"--size-only=0", "--size-only=false", "--size-only=off", "--size-only=-1",
                          "--size-only=1", "--quiet=true", "--quiet=0", "--quiet=", "--help=1", "--version=no"}) {
    CliOptions o;
    std::string err;
    EXPECT_EQ(Parse({arg}, o, err), 2) << arg;
    EXPECT_NE(err.find("takes no value"), std::string::npos) << err;
    EXPECT_NE(err.find(arg), std::string::npos) << err;
  }
  // After "--" the same text is a file name.
  CliOptions o;
  std::string err;
  EXPECT_EQ(Parse({"--", "--quiet=1"}, o, err), -1) << err;
  EXPECT_EQ(o.File, "--quiet=1");
}

TEST(CliOptions, HelpListsDefaultsAndExitStatuses) {
  CliOptions o;
  std::string out, err;
  const char* args[] = {"orvanta-cli", "--help"};
  ASSERT_EQ(ParseCliOptions(2, args, o, out, err), 0);
  EXPECT_EQ(err, "");
  // The exit statuses are searched for with the line break and spaces around them, so "1" has to
  // stand at the head of its own line and is not found inside 101 or 141.
  for (const char* shown : {"(default anyname.wav)", "(default stereo)", "(default 16)", "(default 22050)",
                            "(default 1.0)", "(default 440)", "(default 1000)", "(default sine)", "-m,--mode",
                            "-b,--bits", "-r,--rate", "-l,--length", "-L,--left", "-R,--right", "-s,--shape",
                            "-n,--size-only", "-q,--quiet", "--version", "Exit status:", "\n  0 ", "\n  1 ",
                            "\n  2 ", "\n  101 ", "\n  141 "})
    EXPECT_NE(out.find(shown), std::string::npos) << shown;
}

TEST(CliOptions, Lengths) {
  // Digits with at most one decimal are read, and a leading zero does no harm: "07.5" is 75
  // tenths. A point needs a digit on both sides, and signs, exponents and a decimal comma are
  // refused, as is a zero length.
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
      EXPECT_EQ(o.Tone.Tenths, c.tenths) << c.text;
    } else {
      EXPECT_EQ(rc, 2) << c.text;
      EXPECT_NE(err.find("--length"), std::string::npos) << err;
      EXPECT_NE(err.find("0.1 to 10.0"), std::string::npos) << err;
    }
  }
}

TEST(CliOptions, RefusedValuesNameTheOptionAndItsValues) {
  // The option field holds the text the message must name. For a second file name that is "b.wav",
  // the word that was one too many, and there, as for the unknown "--volume", the message must
  // also mention "--mode", a real option.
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
  };
  for (const auto& c : cases) {
    CliOptions o;
    std::string err;
    EXPECT_EQ(Parse(c.args, o, err), 2) << c.option;
    EXPECT_NE(err.find(c.option), std::string::npos) << err;
    EXPECT_NE(err.find(c.allowed), std::string::npos) << err;
  }
}

// The command line names files as the system does: any bytes, any length.
TEST(CliOptions, AnyNameIsTakenAsGiven) {
  // Eighty two-byte letters make 160 bytes, so a limit counted in bytes and one counted in letters
  // would differ here. Another name holds a lone 0xE9, which is not valid UTF-8 and must still
  // come through unchanged. A bare "-" is kept as it stands too.
  std::string accented;
  for (int i = 0; i < 80; ++i) accented += "\xC3\xA9";
  const std::string names[] = {std::string(300, 'n'), accented, "\xE3\x81\x82.wav", "bad\xE9.wav",
                               "\xF0\x9F\x8E\xB5 tone.wav", "-", "./-", ""};
  for (const auto& name : names) {
    CliOptions o;
    std::string err;
    EXPECT_EQ(Parse({name.c_str()}, o, err), -1) << name << err;
    EXPECT_EQ(o.File, name);
  }
}

// CheckFrequency returns a complaint, or no text when the value is good. Leading zeros pass, but a
// sign, a space or a decimal point is refused even where the number itself is in range, as in
// "+5".
TEST(CliOptions, Frequencies) {
  for (const char* ok : {"0", "1", "440", "10000", "00440"}) EXPECT_EQ(CheckFrequency(ok), "") << ok;
  for (const char* bad : {"", "10001", "99999", "100000", "-1", "+5", "1.0", " 5"}) EXPECT_NE(CheckFrequency(bad), "") << bad;
}

// The command line, its checks and its help follow the settings shared with
// the window: a bare command line gives their defaults, the help shows
// them, and exactly their ranges and values are accepted.
TEST(CliOptions, FollowTheSharedSettings) {
  CliOptions o;
  std::string err;
  ASSERT_EQ(Parse({}, o, err), -1);
  EXPECT_TRUE(o.Tone == ToneSettings{});
  EXPECT_EQ(o.File, DefaultFileName);

  const ToneSettings d;
  // Writes tenths as the command line takes them: 25 gives "2.5" and 100 gives "10.0". It expects
  // no negative number, since -1 would come out as "0.-1".
  const auto seconds = [](int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); };
  std::string out;
  const char* args[] = {"orvanta-cli", "--help"};
  ASSERT_EQ(ParseCliOptions(2, args, o, out, err), 0);
  const std::string ranges[] = {seconds(MinTenths) + " to " + seconds(MaxTenths),
                                std::to_string(MinFrequency) + " to " + std::to_string(MaxFrequency)};
  const auto byDefault = [](const std::string& value) { return "(default " + value + ")"; };
  for (const std::string& shown :
       {byDefault(DefaultFileName), byDefault(d.Channels == 1 ? "mono" : "stereo"), byDefault(std::to_string(d.Bits)),
        byDefault(std::to_string(d.Rate)), byDefault(seconds(d.Tenths)), byDefault(std::to_string(d.Left)),
        byDefault(std::to_string(d.Right)), byDefault(d.Square ? "square" : "sine"), ranges[0], ranges[1]})
    EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << out;

  // The value is an owned string because it is built from the shared limits; Parse gets only a
  // pointer into it, so the case must outlive the call.
  struct Case {
    const char* option;
    std::string value;
    bool accepted;
  };
  // Lengths are tried at both limits and one tenth beyond each; frequencies go one step beyond the
  // upper limit only.
  std::vector<Case> cases = {
      {"--length", seconds(MinTenths), true},      {"--length", seconds(MaxTenths), true},
      {"--length", seconds(MinTenths - 1), false}, {"--length", seconds(MaxTenths + 1), false},
      {"--left", std::to_string(MinFrequency), true}, {"--left", std::to_string(MaxFrequency), true},
      {"--right", std::to_string(MaxFrequency), true}, {"--right", std::to_string(MaxFrequency + 1), false},
  };
  // Taking rate + 1 as a refused value, such as 22051, holds only while no two sample rates are
  // neighbours.
  for (const auto rate : SampleRates) {
    cases.push_back({"--rate", std::to_string(rate), true});
    cases.push_back({"--rate", std::to_string(rate + 1), false});
  }
  for (const auto bits : SampleSizes) cases.push_back({"--bits", std::to_string(bits), true});
  for (const auto& c : cases) {
    CliOptions parsed;
    std::string complaint;
    EXPECT_EQ(Parse({c.option, c.value.c_str()}, parsed, complaint), c.accepted ? -1 : 2)
        << c.option << " " << c.value;
  }
}

}  // namespace

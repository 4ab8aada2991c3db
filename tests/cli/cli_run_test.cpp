// orvanta-cli run in-process, and the progress text.
#include "cli/cli_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/progress_text.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Checks the command line without starting a process. Each run hands RunCli an argument list and
// two temporary files as its streams, and the tests compare the returned status, the text read
// back and the files left in the folder. The progress formatter is tested on its own, from fixed
// counts to exact strings.
std::string ReadBack(std::FILE* f) {
  std::string text;
  std::rewind(f);
  // The int keeps EOF apart from a byte of value 255, which a char could confuse with it.
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// The bar moves in whole cells of 5 % and rounds down: 15360 of 44100 is 34.8 %, so six cells and
// 30 %. One short of the total still gives 95 %, so 100 % means done.
TEST(ProgressText, CellsAndPercent) {
  const struct {
    std::int32_t done, total;
    const char* text;
  } cases[] = {
      {0, 44100, "\r  0 % [--------------------]"},
      {2048, 44100, "\r  0 % [--------------------]"},
      {15360, 44100, "\r 30 % [######--------------]"},
      {44099, 44100, "\r 95 % [###################-]"},
      {44100, 44100, "\r100 % [####################]"},
      {1102, 1102, "\r100 % [####################]"},
  };
  for (const auto& c : cases) {
    char text[48];
    FormatProgress(c.done, c.total, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

struct InProcess {
  int status;
  std::string out, err;
};

// The caller passes only the options, as the program's name is put in front here. The terminal
// flag is a parameter because the streams are always temporary files.
InProcess RunInProcess(std::vector<const char*> args, bool terminal) {
  args.insert(args.begin(), "orvanta-cli");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CliStreams streams{out, err};
  const int status = RunCli(static_cast<int>(args.size()), args.data(), streams, terminal);
  // Both files are read before they are closed, since closing a tmpfile deletes it.
  InProcess r{status, ReadBack(out), ReadBack(err)};
  std::fclose(out);
  std::fclose(err);
  return r;
}

// Each run works in a scratch folder of its own: the names are relative.
class CliRun : public InScratchFolder {};

TEST_F(CliRun, SaysEverythingOnStandardErrorAndProgressOnlyOnATerminal) {
  const std::string name = "inprocess-progress.wav";
  const std::string sizeLine = "The SIZE of the .wav file will be 88292 bytes.\n";
  const InProcess shown = RunInProcess({name.c_str()}, true);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, "");
  // This one must stop the test: with a shorter text, the substr below would throw.
  ASSERT_EQ(shown.err.substr(0, sizeLine.size()), sizeLine);
  const std::string bar = shown.err.substr(sizeLine.size());
  std::size_t updates = 0;
  // Each redraw starts with a carriage return, so counting those counts the updates.
  for (std::size_t at = 0; (at = bar.find('\r', at)) != std::string::npos; ++at) ++updates;
  EXPECT_EQ(updates, 22u);
  // An update is 29 characters with its carriage return; the last has a newline as well, hence 30.
  EXPECT_EQ(bar.substr(bar.size() - 30), "\r100 % [####################]\n");
  EXPECT_EQ(bar.substr(0, 29), "\r  0 % [--------------------]");

  const InProcess quiet = RunInProcess({name.c_str(), "--quiet"}, true);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  const InProcess piped = RunInProcess({name.c_str()}, false);
  EXPECT_EQ(piped.out, "");
  EXPECT_EQ(piped.err, sizeLine);
  EXPECT_EQ(fs::file_size(name), 88292u);
}

TEST_F(CliRun, SizeOnlyPrintsTheBareNumberAndWritesNothing) {
  // The number is the answer asked for, so -q must not silence it.
  for (const bool quiet : {false, true}) {
    std::vector<const char*> args = {"inprocess-size.wav", "--size-only", "--rate", "44100", "--length", "10"};
    if (quiet) args.push_back("-q");
    const InProcess r = RunInProcess(args, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1764092\n");
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(fs::is_empty(Scratch.Path()));
  }
}

// A tone above half the rate folds back to the rate minus the tone: 11025 - 10000 = 1025. Half of
// 11025 is 5512.5, so 5512 passes and 5513 warns.
TEST_F(CliRun, WarnsOfAliasingEvenWhenQuiet) {
  const struct {
    std::vector<const char*> args;
    std::string warnings;
  } cases[] = {
      {{"--rate", "11025", "--left", "10000"}, "orvanta-cli: warning: 10000 Hz at 11025 samples/s sounds as 1025 Hz\n"},
      {{"--rate", "11025", "--left", "6000", "--right", "8000"},
       "orvanta-cli: warning: 6000 Hz at 11025 samples/s sounds as 5025 Hz\n"
       "orvanta-cli: warning: 8000 Hz at 11025 samples/s sounds as 3025 Hz\n"},
      // One channel, or both at one frequency: one warning.
      {{"--rate", "11025", "--mode", "mono", "--left", "440", "--right", "9000"}, ""},
      {{"--rate", "11025", "--left", "9000", "--right", "9000"},
       "orvanta-cli: warning: 9000 Hz at 11025 samples/s sounds as 2025 Hz\n"},
      {{"--rate", "11025", "--left", "5512", "--right", "5513"},
       "orvanta-cli: warning: 5513 Hz at 11025 samples/s sounds as 5512 Hz\n"},
      {{"--rate", "22050", "--left", "10000", "--right", "10000"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<const char*> args = c.args;
    args.insert(args.begin(), {"inprocess-alias.wav", "--quiet"});
    const InProcess r = RunInProcess(args, false);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.warnings);
    EXPECT_TRUE(fs::exists("inprocess-alias.wav"));
    // Removed so that the next case's existence check cannot pass on this case's file.
    fs::remove("inprocess-alias.wav");
  }
}

TEST_F(CliRun, BadOptionExitsTwoBeforeAnything) {
  const InProcess r = RunInProcess({"inprocess-bad.wav", "--rate", "8000"}, true);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("--rate"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(Scratch.Path()));
}

}  // namespace

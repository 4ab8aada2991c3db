// The texts written for people (README, the window program's manual page,
// the package's descriptions) state the settings' ranges and defaults, the
// name edit's limit and the progress bar's cells as the programs hold them.
// orvanta-cli's own page is made from its --help, which reads them directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/progress_cells.h"
#include "engine/tone_settings.h"
#include "ui/tone_window.h"

namespace {

// The file with every run of blanks and line breaks made one space, so that
// a phrase may wrap anywhere.
std::string Flowing(const char* relative) {
  std::ifstream in(std::string(ORVANTA_SOURCE_DIR) + "/" + relative);
  EXPECT_TRUE(in) << relative;
  std::ostringstream text;
  text << in.rdbuf();
  std::string flowing;
  for (const char c : text.str()) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank)
      flowing += c;
    else if (!flowing.empty() && flowing.back() != ' ')
      flowing += ' ';
  }
  return flowing;
}

std::string Seconds(int tenths) { return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10); }

// "a, b or c", each word marked "(default)" where it is the default.
template <typename T>
std::string Listed(std::vector<T> values, T byDefault, const char* unit, bool markDefault) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += i + 1 == values.size() ? " or " : ", ";
    text += std::to_string(values[i]) + unit;
    if (markDefault && values[i] == byDefault) text += " (default)";
  }
  return text;
}

template <typename T, std::size_t N>
std::vector<T> InOrder(const T (&values)[N]) {
  return std::vector<T>(std::begin(values), std::end(values));
}

template <typename T, std::size_t N>
std::vector<T> Ascending(const T (&values)[N]) {
  std::vector<T> sorted = InOrder(values);
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

const ToneSettings Defaults;
const std::string LengthRange = Seconds(MinTenths) + " to " + Seconds(MaxTenths) + " seconds";
const std::string FrequencyRange = std::to_string(MinFrequency) + " to " + std::to_string(MaxFrequency) + " Hz";
const std::string Rates = Listed(Ascending(SampleRates), Defaults.Rate, "", false);
const std::string Sizes = Listed(Ascending(SampleSizes), Defaults.Bits, "", false) + " bit";

struct Document {
  const char* file;
  std::vector<std::string> states;
};

TEST(DocumentedSettings, StateWhatTheProgramsHold) {
  const std::string mode = Defaults.Channels == 1 ? "mono" : "stereo";
  const std::string shape = Defaults.Square ? "square" : "sine";
  // The command line's length as the README writes it: "10", not "10.0".
  const auto shortSeconds = [](int tenths) { return tenths % 10 == 0 ? std::to_string(tenths / 10) : Seconds(tenths); };
  const std::string choices[] = {
      mode == "stereo" ? "Stereo (default) or mono." : "Stereo or mono (default).",
      Listed(InOrder(SampleSizes), Defaults.Bits, " bit", true) + ".",
      Listed(InOrder(SampleRates), Defaults.Rate, "", true) + ".",
      shape == "sine" ? "Sine (default) or square." : "Sine or square (default).",
  };
  // The edit's length counts the NUL; the rest holds UTF-8, one byte for a
  // Latin letter, two for a Cyrillic one, three for a Chinese one.
  const int nameBytes = FileNameLength - 1;
  const std::string typed = std::to_string(nameBytes) + " bytes";
  const std::string letters = std::to_string(nameBytes) + " Latin letters, " + std::to_string(nameBytes / 2) +
                              " Cyrillic ones, " + std::to_string(nameBytes / 3) + " Chinese ones";
  const Document documents[] = {
      {"README.md",
       {FrequencyRange, "a " + std::to_string(ProgressCells) + "-cell progress bar", "(up to " + typed + " of UTF-8: " + letters,
        "The window's name edit takes up to " + typed + " of UTF-8",
        Sizes + ", " + Rates + " samples per second, " + LengthRange + " long",
        LengthRange + " in steps of " + Seconds(1),
        "The defaults are the window's: `" + std::string(DefaultFileName) + "`, " + mode + ", " +
            std::to_string(Defaults.Bits) + " bit, " + std::to_string(Defaults.Rate) + ", " + Seconds(Defaults.Tenths) +
            " s, " + std::to_string(Defaults.Left) + " Hz left, " + std::to_string(Defaults.Right) + " Hz right, " +
            shape + ".",
        "`--length` takes whole tenths of a second (`" + shortSeconds(MinTenths) + "` to `" + shortSeconds(MaxTenths) +
            "`)"}},
      {"man/orvanta.1",
       {Sizes + ", " + Rates + " samples per second, " + LengthRange + " long", "at most " + typed,
        "Default: " + std::string(DefaultFileName) + ".",
        LengthRange + " in steps of " + Seconds(1) + ". Default: " + Seconds(Defaults.Tenths) + ".",
        FrequencyRange + " per channel",
        "Defaults: " + std::to_string(Defaults.Left) + " and " + std::to_string(Defaults.Right) + " Hz.", choices[0],
        choices[1], choices[2], choices[3]}},
      {"packaging/orvanta.metainfo.xml.in", {FrequencyRange, Sizes, Rates + " samples per second", LengthRange}},
      {"debian/control", {FrequencyRange, Sizes, Rates + " samples per second", LengthRange}},
  };
  for (const Document& d : documents) {
    const std::string text = Flowing(d.file);
    for (const std::string& phrase : d.states)
      EXPECT_TRUE(text.find(phrase) != std::string::npos) << d.file << " does not say \"" << phrase << "\"";
  }
}

}  // namespace

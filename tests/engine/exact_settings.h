// The table of tone settings in tests/engine/exact_settings.txt: the
// exactness test checks every sample of them, the allocation test runs them
// whole, and the cross builds' file comparison reads the same file.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/tone_settings.h"

inline std::vector<ToneSettings> TableSettings() {
  std::ifstream in(ORVANTA_EXACT_SETTINGS);
  EXPECT_TRUE(in.is_open()) << ORVANTA_EXACT_SETTINGS;
  std::vector<ToneSettings> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, mode, shape;
    double seconds = 0;
    ToneSettings s;
    words >> name >> mode >> s.Bits >> s.Rate >> seconds >> s.Left >> s.Right >> shape;
    s.Channels = mode == "stereo" ? 2 : 1;
    s.Tenths = static_cast<int>(std::lround(seconds * 10));
    s.Square = shape == "square";
    EXPECT_TRUE(words && (mode == "stereo" || mode == "mono") && (shape == "sine" || shape == "square") &&
                WithinRanges(s))
        << line;
    table.push_back(s);
  }
  EXPECT_FALSE(table.empty());
  return table;
}

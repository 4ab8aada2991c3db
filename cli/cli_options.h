// The command line of orvanta-cli, checked completely before any file is
// touched.
#pragma once

#include <cstdint>
#include <string>

struct CliOptions {
  std::string File = "anyname.wav";
  std::uint16_t Channels = 2;
  std::uint16_t Bits = 16;
  std::uint32_t Rate = 22050;
  int LengthTenths = 10;
  std::int16_t LeftFreq = 440;
  std::int16_t RightFreq = 1000;
  bool Square = false;
  bool SizeOnly = false;
  bool Quiet = false;
};

// Exit status of a command line that is not accepted.
constexpr int UsageExitCode = 2;

// Fills options; returns -1 to go on, or the exit status to end with
// (0 after --help). Help goes to `out`, complaints to `err`.
int ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& out, std::string& err);

// Value checks, each returning "" when the text is accepted.
std::string CheckLength(const std::string& text);     // 0.1 .. 10.0 in whole tenths
std::string CheckFrequency(const std::string& text);  // whole Hz, 0 .. 10000
// Whole tenths of a length text that CheckLength accepted.
int LengthTenthsOf(const std::string& text);

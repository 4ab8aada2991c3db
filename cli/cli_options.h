// The command line of orvanta-cli, checked completely before any file is
// touched.
#pragma once

#include <string>
#include <vector>

#include "engine/tone_settings.h"

struct CliOptions {
  std::string File = DefaultFileName;  // "-" for standard output
  ToneSettings Tone;
  bool SizeOnly = false;
  bool Quiet = false;
};

// Exit statuses: a file or standard output that cannot be used, and a
// command line that is not accepted. A failed write ends with the runtime
// error's code (IoCode).
constexpr int FailureExitCode = 1;
constexpr int UsageExitCode = 2;

// Fills options; returns -1 to go on, or the exit status to end with
// (0 after --help or --version). Help and version go to `out`, complaints
// to `err`.
int ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& out, std::string& err);

// One option as the command line spells it, for shell completion: its
// names, whether it takes a value, and the values when they are a closed set.
struct CliOptionWords {
  std::vector<std::string> Short, Long;  // "-r", "--rate"
  bool TakesValue = false;
  std::vector<std::string> Values;
  std::string Description;
};
// Every option but the file, in the order --help lists them.
std::vector<CliOptionWords> CliOptionList();

// Value checks, each returning "" when the text is accepted.
std::string CheckLength(const std::string& text);     // MinTenths .. MaxTenths, as seconds
std::string CheckFrequency(const std::string& text);  // whole Hz, MinFrequency .. MaxFrequency
// Whole tenths of a length text that CheckLength accepted.
int LengthTenthsOf(const std::string& text);

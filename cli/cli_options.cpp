#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstring>

#include "engine/windows_1252.h"

namespace {

constexpr int MaxFileName = 79;  // the engine's name buffer holds 80 bytes with the NUL

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

CLI::Validator OneOf(std::string description, std::initializer_list<const char*> allowed) {
  std::vector<std::string> values(allowed.begin(), allowed.end());
  std::string list;
  for (const auto& v : values) list += (list.empty() ? "" : ", ") + v;
  return CLI::Validator(
      [values, list](std::string& text) -> std::string {
        for (const auto& v : values)
          if (text == v) return "";
        return "'" + text + "' is not allowed; use one of " + list;
      },
      std::move(description));
}

}  // namespace

std::string CheckLength(const std::string& text) {
  const std::string why = "'" + text + "' is not allowed; use 0.1 to 10.0 seconds in steps of 0.1";
  const auto dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string tenth = dot == std::string::npos ? "0" : text.substr(dot + 1);
  if (!AllDigits(whole) || whole.size() > 3 || !AllDigits(tenth) || tenth.size() != 1) return why;
  const int tenths = std::stoi(whole) * 10 + (tenth[0] - '0');
  if (tenths < 1 || tenths > 100) return why;
  return "";
}

int LengthTenthsOf(const std::string& text) {
  const auto dot = text.find('.');
  const int whole = std::stoi(text.substr(0, dot));
  return whole * 10 + (dot == std::string::npos ? 0 : text[dot + 1] - '0');
}

std::string CheckFrequency(const std::string& text) {
  if (AllDigits(text) && text.size() <= 5 && std::stoi(text) <= 10000) return "";
  return "'" + text + "' is not allowed; use a whole number of Hz from 0 to 10000";
}

int ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& out,
                    std::string& err) {
  CLI::App app{"Writes a pure test tone into a RIFF/WAVE file.", "orvanta-cli"};
  std::string file = options.File, mode = "stereo", bits = "16", rate = "22050", length = "1.0";
  std::string left = "440", right = "1000", shape = "sine";

  app.add_option("FILE", file, "output file (default anyname.wav)")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Names are held in the ANSI character set, one byte a character.
            std::string ansi(text.size() + 1, '\0');
            if (!Utf8ToWindows1252(text.c_str(), ansi.data(), ansi.size()))
              return "the name holds a character outside the Windows-1252 character set";
            const std::size_t length = std::strlen(ansi.c_str());
            if (length <= MaxFileName) return "";
            return "the name is " + std::to_string(length) + " characters long; use at most " +
                   std::to_string(MaxFileName);
          },
          "at most 79 Windows-1252 characters"));
  app.add_option("--mode", mode, "stereo or mono (default stereo)")->check(OneOf("stereo|mono", {"stereo", "mono"}));
  app.add_option("--bits", bits, "sample size, 16 or 8 (default 16)")->check(OneOf("16|8", {"16", "8"}));
  app.add_option("--rate", rate, "frames per second (default 22050)")
      ->check(OneOf("11025|22050|44100", {"11025", "22050", "44100"}));
  app.add_option("--length", length, "seconds, 0.1 to 10.0 in steps of 0.1 (default 1.0)")
      ->check(CLI::Validator([](std::string& t) { return CheckLength(t); }, "0.1..10.0"));
  app.add_option("--left", left, "left (or mono) frequency in Hz, 0 to 10000 (default 440)")
      ->check(CLI::Validator([](std::string& t) { return CheckFrequency(t); }, "0..10000"));
  app.add_option("--right", right, "right frequency in Hz, 0 to 10000 (default 1000)")
      ->check(CLI::Validator([](std::string& t) { return CheckFrequency(t); }, "0..10000"));
  app.add_option("--shape", shape, "sine or square (default sine)")->check(OneOf("sine|square", {"sine", "square"}));
  app.add_flag("--size-only", options.SizeOnly, "print the file size and write nothing");
  app.add_flag("--quiet", options.Quiet, "no progress display");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out = app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err = std::string("orvanta-cli: ") + e.what() + "\n";
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) err += app.help();
    return UsageExitCode;
  }

  options.File = file;
  options.Channels = mode == "mono" ? 1 : 2;
  options.Bits = static_cast<std::uint16_t>(std::stoi(bits));
  options.Rate = static_cast<std::uint32_t>(std::stoul(rate));
  options.LengthTenths = LengthTenthsOf(length);
  options.LeftFreq = static_cast<std::int16_t>(std::stoi(left));
  options.RightFreq = static_cast<std::int16_t>(std::stoi(right));
  options.Square = shape == "square";
  return -1;
}

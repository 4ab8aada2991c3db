#include "engine/output/fatal_io_error.h"

#include <cstdio>
#include <cstdlib>

namespace {

void WriteToStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

FatalIoReporter Reporter = WriteToStandardError;

}  // namespace

void SetFatalIoReporter(FatalIoReporter reporter) {
  Reporter = reporter != nullptr ? reporter : WriteToStandardError;
}

void FormatRuntimeError(std::uint16_t code, std::uint32_t location, char* out, std::size_t size) {
  std::snprintf(out, size, "Runtime error %03u at %04X:%04X.", static_cast<unsigned>(code),
                static_cast<unsigned>(location >> 16), static_cast<unsigned>(location & 0xFFFF));
}

void FatalIoError(std::uint16_t code, std::uint32_t location) {
  char text[40];
  FormatRuntimeError(code, location, text, sizeof text);
  Reporter(text);
  // End at once: no destructors or exit handlers may run in the middle of
  // a run (the window and its controls are still half-way through a
  // command). Standard output is flushed first so that what was already
  // printed is not lost; the system closes the file as it stands.
  std::fflush(nullptr);
  std::_Exit(code & 0xFF);
}

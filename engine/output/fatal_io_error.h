#pragma once

#include <cstddef>
#include <cstdint>

// Shows "Runtime error CCC at SSSS:OOOO." through the reporter, then ends
// the process at once with the low 8 bits of the code as its status.
[[noreturn]] void FatalIoError(std::uint16_t code, std::uint32_t location);

// Shows the text and returns. The default writes a line to standard error.
using FatalIoReporter = void (*)(const char* text);
void SetFatalIoReporter(FatalIoReporter reporter);

// The text for a code and location; out needs 32 bytes.
void FormatRuntimeError(std::uint16_t code, std::uint32_t location, char* out, std::size_t size);

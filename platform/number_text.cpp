/*
 * Writes numbers right-aligned into a caller's buffer: each formatter puts its digits in a local
 * array, then Justify adds blanks and suffix.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cstring>

namespace {

// Blanks before the digits up to the field's width, then the suffix; the
// whole cut to the buffer.
int Justify(char* out, std::size_t size, const char* digits, std::size_t length, int width, const char* suffix) {
  if (size == 0) return 0;
  // A negative width must not reach the unsigned conversion. Width 6 with "-42" gives 3 blanks;
  // longer numbers overrun the field uncut.
  const std::size_t pad = width > 0 && std::size_t(width) > length ? std::size_t(width) - length : 0;
  std::size_t at = 0;
  auto put = [&](char c) {
    // Keeps one byte for the NUL: size 4 takes 3 characters and drops the rest.
    if (at + 1 < size) out[at++] = c;
  };
  for (std::size_t i = 0; i < pad; ++i) put(' ');
  for (std::size_t i = 0; i < length; ++i) put(digits[i]);
  for (const char* s = suffix ? suffix : ""; *s; ++s) put(*s);
  out[at] = '\0';
  return int(at);
}

}  // namespace

int FormatInteger(char* out, std::size_t size, long value, int width, const char* suffix) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  return Justify(out, size, digits, std::size_t(result.ptr - digits), width, suffix);
}

int FormatReal(char* out, std::size_t size, double value, int width, int decimals, const char* suffix) {
  char digits[352];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
  // A failed conversion counts as no digits, leaving blanks and suffix.
  const std::size_t length = result.ec == std::errc() ? std::size_t(result.ptr - digits) : 0;
  return Justify(out, size, digits, length, width, suffix);
}

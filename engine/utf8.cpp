/*
 * Decodes UTF-8 strictly, one sequence at a time, and finds cut points that leave sequences whole.
 */
#include "engine/utf8.h"

namespace utf8 {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t DecodeAt(std::string_view text, std::size_t at, char32_t& code) {
  if (at >= text.size()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  char32_t least;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, least = 0x10000;
  } else {
    // Continuation bytes land here, as do C0 and C1, which could only begin overlong forms, and F5
    // up, which would pass U+10FFFF.
    return 0;
  }
  if (length > text.size() - at) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!IsContinuation(byte(at + i))) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // E0 82 A9 passes the byte checks but yields 0xA9, below 0x800, and is refused as overlong.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// A cut at or past the end becomes the whole length; inside E2 82 AC, 2 goes back to 0.
std::size_t BoundaryAtOrBefore(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  while (at > 0 && IsContinuation(static_cast<unsigned char>(text[at]))) --at;
  return at;
}

}  // namespace utf8

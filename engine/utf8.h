// UTF-8, the system's character set for file names and for what a terminal
// shows: the one place that decides where its characters begin and end.
#pragma once

#include <cstddef>
#include <string_view>

namespace utf8 {

// The length of the well-formed sequence that starts at text[at], with its
// code point in code; 0 when none starts there: a continuation byte, a
// byte no sequence starts with, an overlong form, a surrogate, a code
// point beyond U+10FFFF, or a sequence the text's end cuts short.
std::size_t DecodeAt(std::string_view text, std::size_t at, char32_t& code);

// The bytes of a code point's UTF-8 form.
constexpr std::size_t EncodedSize(char32_t code) {
  return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

// The last place at or before at where a cut splits no sequence: at itself
// unless a continuation byte stands there.
std::size_t BoundaryAtOrBefore(std::string_view text, std::size_t at);

}  // namespace utf8

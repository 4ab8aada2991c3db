/*
 * Both public functions step through a string by the lengths PrintableAt returns, and where it
 * returns 0 they consume a single byte.
 */
#include "cli/shown_text.h"

#include <cstdio>

#include "engine/utf8.h"

namespace {

// Length of the printable UTF-8 character at text[at], or 0 when the byte
// there starts no such character: C0 and C1 controls, DEL, and bytes that
// are not well-formed UTF-8.
std::size_t PrintableAt(const std::string& text, std::size_t at) {
  char32_t code;
  const std::size_t length = utf8::DecodeAt(text, at, code);
  // The length is tested first, so code is not read when nothing was decoded.
  if (length == 0 || code < 0x20 || code == 0x7F) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;  // C1 controls, which some terminals obey
  return length;
}

std::string Hex(unsigned char c) {
  // Holds four characters and the terminator; the unsigned parameter keeps a byte such as 0xFF at
  // two digits.
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", c);
  return text;
}

}  // namespace

std::string QuotedName(const std::string& name) {
  bool plain = true;
  // A zero length does not advance, but it clears plain and so ends the loop; an empty name stays
  // plain.
  for (std::size_t at = 0; at < name.size() && plain;) {
    const std::size_t n = PrintableAt(name, at);
    plain = n > 0;
    at += n;
  }
  if (plain) return name;
  std::string quoted = "$'";
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t n = PrintableAt(name, at);
    if (n > 0) {
      const char c = name[at];
      // Either character, left bare, would change how the shell reads the quoted text.
      if (c == '\\' || c == '\'') quoted += '\\';
      quoted.append(name, at, n);
      at += n;
      continue;
    }
    switch (const unsigned char c = static_cast<unsigned char>(name[at++])) {
      case '\a': quoted += "\\a"; break;
      case '\b': quoted += "\\b"; break;
      case '\x1b': quoted += "\\e"; break;
      case '\f': quoted += "\\f"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '\v': quoted += "\\v"; break;
      // The shell reads at most two hex digits here, so a digit that follows stays separate.
      default: quoted += Hex(c);
    }
  }
  return quoted + "'";
}

std::string ShownControls(const std::string& text) {
  std::string shown;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = PrintableAt(text, at);
    if (n > 0 || text[at] == '\n') {
      const std::size_t take = n > 0 ? n : 1;
      shown.append(text, at, take);
      at += take;
    } else {
      // U+0085, bytes C2 85, becomes \xc2\x85: the second byte alone starts no character.
      shown += Hex(static_cast<unsigned char>(text[at++]));
    }
  }
  return shown;
}

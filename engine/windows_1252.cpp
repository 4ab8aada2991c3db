/*
 * Converts NUL-terminated text between Windows-1252 and UTF-8 by way of single code points, each
 * direction pairing a UTF-8 step with a table lookup. Both conversions write as they go and, on
 * failure, end through Fail, so the output then reads as empty even if some characters had been
 * stored.
 */
#include "engine/windows_1252.h"

#include <array>
#include <cstdint>

namespace {

// 0x80-0x9F; 0 marks the bytes the code page leaves undefined.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool Fail(char* out, std::size_t outSize) {
  if (outSize > 0) out[0] = '\0';
  return false;
}

// Decodes one UTF-8 sequence at text; returns its length, 0 when invalid.
int DecodeUtf8(const unsigned char* text, char32_t& c) {
  const unsigned char b = text[0];
  int length;
  char32_t min;
  if (b < 0x80) {
    c = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    length = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A NUL is no continuation byte, so a sequence cut short by the end of the text stops here
  // before reading past it.
  for (int i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (text[i] & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F && High[byte - 0x80] != 0) return High[byte - 0x80];
  return byte;
}

int UnicodeToWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  // The zeros that mark undefined bytes cannot match, since a c below 0x80 has returned already.
  for (int i = 0; i < 32; ++i) {
    if (High[i] == c) return 0x80 + i;
  }
  // U+0081 goes back to byte 0x81, which the table leaves undefined, but U+0080 gets -1, as byte
  // 0x80 stands for U+20AC.
  if (c >= 0x80 && c <= 0x9F && High[c - 0x80] == 0) return int(c);
  return -1;
}

bool Windows1252ToUtf8(const char* text, char* out, std::size_t outSize) {
  std::size_t n = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const char32_t c = Windows1252ToUnicode(*p);
    // Three bytes suffice, as the largest code point the table gives is U+2122; U+20AC becomes E2
    // 82 AC.
    std::uint8_t bytes[3];
    std::size_t count;
    if (c < 0x80) {
      bytes[0] = std::uint8_t(c), count = 1;
    } else if (c < 0x800) {
      bytes[0] = std::uint8_t(0xC0 | (c >> 6)), bytes[1] = std::uint8_t(0x80 | (c & 0x3F)), count = 2;
    } else {
      bytes[0] = std::uint8_t(0xE0 | (c >> 12)), bytes[1] = std::uint8_t(0x80 | ((c >> 6) & 0x3F)),
      bytes[2] = std::uint8_t(0x80 | (c & 0x3F)), count = 3;
    }
    // The extra 1 keeps room for the NUL, and a sequence goes in whole or not at all.
    if (n + count + 1 > outSize) return Fail(out, outSize);
    for (std::size_t i = 0; i < count; ++i) out[n++] = char(bytes[i]);
  }
  if (n + 1 > outSize) return Fail(out, outSize);
  out[n] = '\0';
  return true;
}

bool Utf8ToWindows1252(const char* text, char* out, std::size_t outSize) {
  std::size_t n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    char32_t c;
    const int length = DecodeUtf8(p, c);
    if (length == 0) return Fail(out, outSize);
    const int byte = UnicodeToWindows1252(c);
    if (byte < 0 || n + 2 > outSize) return Fail(out, outSize);
    out[n++] = char(byte);
    p += length;
  }
  // Each pass left room for the NUL, so this fails only for empty text with outSize 0.
  if (n + 1 > outSize) return Fail(out, outSize);
  out[n] = '\0';
  return true;
}

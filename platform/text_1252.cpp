#include "platform/text_1252.h"

#include <array>
#include <cstring>

namespace {

// 0x80-0x9F; 0 marks the bytes the code page leaves undefined, which keep
// their C1 code points. The other bytes are Latin-1's.
constexpr std::array<char16_t, 32> High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t Decode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F && High[byte - 0x80] != 0) return High[byte - 0x80];
  return byte;
}

// The byte for a UTF-16 unit, or -1 when the character set has none.
int Encode(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int i = 0; i < 32; ++i) {
    if (High[i] == c) return 0x80 + i;
  }
  if (c >= 0x80 && c <= 0x9F && High[c - 0x80] == 0) return int(c);
  return -1;
}

}  // namespace

QString FromWindows1252(const char* text, int count) {
  QString out;
  if (!text || count <= 0) return out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) out.append(QChar(Decode(static_cast<unsigned char>(text[i]))));
  return out;
}

QString FromWindows1252(const char* text) {
  return text ? FromWindows1252(text, int(std::strlen(text))) : QString();
}

bool ToWindows1252(const QString& text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (QChar c : text) {
    int byte = Encode(c.unicode());
    if (byte < 0) {
      out.clear();
      return false;
    }
    out.push_back(char(byte));
  }
  return true;
}

bool IsWindows1252(QChar c) { return Encode(c.unicode()) >= 0; }

#include "platform/text_1252.h"

#include <cstring>

#include "engine/windows_1252.h"

namespace {

char16_t Decode(unsigned char byte) { return char16_t(Windows1252ToUnicode(byte)); }

int Encode(char16_t c) { return UnicodeToWindows1252(c); }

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

// The ANSI character set (Windows-1252) in which file names and texts are
// held, and its conversion to Unicode and UTF-8, the system's file names.
#pragma once

#include <cstddef>

// Every byte has a code point: 0x80-0x9F through the code page's table, the
// five bytes it leaves undefined as their C1 code points, the rest as in
// Latin-1.
char32_t Windows1252ToUnicode(unsigned char byte);
// The byte for a code point, or -1 when the character set has none.
int UnicodeToWindows1252(char32_t c);

// NUL-terminated text in, NUL-terminated text out. False (out then empty)
// when out is too small or, from UTF-8, when the text is not valid UTF-8 or
// holds a character with no Windows-1252 byte: never a silent substitute.
bool Windows1252ToUtf8(const char* text, char* out, std::size_t outSize);
bool Utf8ToWindows1252(const char* text, char* out, std::size_t outSize);

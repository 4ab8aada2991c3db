// Numbers formatted into text as the window shows them: right-justified in
// a field of the given width, with a decimal point, whatever the C
// library's locale says (the toolkit sets it from the environment, and a
// decimal comma or other digits would change what is drawn and read out).
#pragma once

#include <cstddef>

// Each writes at most size bytes, NUL included, and returns the length of
// the text written (0 when size is 0). The suffix follows the number.
int FormatInteger(char* out, std::size_t size, long value, int width, const char* suffix = "");
int FormatReal(char* out, std::size_t size, double value, int width, int decimals, const char* suffix = "");

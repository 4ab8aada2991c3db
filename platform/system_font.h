// The stand-in for the classic system font, and the dialog base units
// derived from it.
#pragma once

#include <QFont>

// DejaVu Sans Condensed Bold, 13 pixels, hinted, not antialiased:
// proportional and bold with a 15-pixel line, like the classic system font.
// Characters it lacks come from the desktop's fallback faces, antialiased
// as the desktop has them (at screen scales other than 1, where they are
// large enough to read, unsmoothed like the face). Every property is set:
// a widget given this font keeps it whatever font the desktop sets.
QFont SystemFont();

struct DialogBaseUnits {
  int x;  // average character width
  int y;  // line height
};
// x: the average advance of A-Z and a-z, rounded; y: the font's height.
// With the font above: 8 and 15.
DialogBaseUnits DialogUnits();

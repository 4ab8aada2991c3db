// The 32 x 32 pictures of the two wave shapes and the program icon.
#pragma once

#include "resources/indexed_image.h"

IndexedImage DrawSineSymbol();
IndexedImage DrawSquareSymbol();
IndexedImage DrawProgramIcon();

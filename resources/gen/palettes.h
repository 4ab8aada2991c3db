// The palettes the pictures are stored with.
#pragma once

#include <vector>

#include "resources/indexed_image.h"

// 6x6x6 colour cube (red slowest), 20 greys black to white, then white.
std::vector<Rgb> BannerPalette();

// The sixteen standard display colours.
std::vector<Rgb> StandardPalette16();

// The standard sixteen with the dark red the icon's shadowed arch needs.
std::vector<Rgb> IconPalette16();

// The 414 x 83 title banner shown at the bottom left of the main window.
#pragma once

#include <QString>

#include "resources/indexed_image.h"

struct BannerFonts {
  QString scriptFamily;    // the program's name
  QString subtitleFamily;  // the line beneath it
};

constexpr int kBannerWidth = 414;
constexpr int kBannerHeight = 83;

// scale 1: the banner; 2: the same at twice the resolution, for screens
// whose device pixel ratio is above 1.
IndexedImage DrawBanner(const BannerFonts& fonts, int scale = 1);

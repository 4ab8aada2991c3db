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

IndexedImage DrawBanner(const BannerFonts& fonts);

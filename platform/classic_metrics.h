// The classic frame and control metrics that frame sizes are mapped with.
// A sizable captioned window has a 4-pixel sizing border left, right and
// below; on top, the 20-pixel caption bar (with the line under it) takes
// the place of the border. So a W x H frame has a (W - 8) x (H - 24) client
// area.
#pragma once

namespace classic {
constexpr int FrameWidth = 4;     // SM_CXFRAME, SM_CYFRAME
constexpr int CaptionHeight = 20; // SM_CYCAPTION
constexpr int BorderWidth = 1;    // SM_CXBORDER, SM_CYBORDER
constexpr int ScrollBarSize = 17; // SM_CYHSCROLL, SM_CXVSCROLL
}  // namespace classic

// Who draws the title bars: the desktop, or the program itself.
#pragma once

namespace platform_detail {

// True on a Wayland compositor that leaves title bars to the client (it
// offers no xdg-decoration, as weston and GNOME's compositor do). There
// the toolkit's own title bar would put minimise, maximise and close on
// every window whatever the window asks for, so the framework draws the
// classic frame itself and the toolkit draws none. Asked once; needs the
// application object.
bool DrawsOwnTitleBars();

}  // namespace platform_detail

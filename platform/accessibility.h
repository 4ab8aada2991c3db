// What assistive tools (screen readers and the like) learn of a window and
// its controls, and the keyboard path offered while one is listening.
//
// Nothing here changes a pixel or a key while no assistive tool is active.
#pragma once

#include "platform/handles.h"

// The name a screen reader speaks for a window or control (Windows-1252).
// A changed name is announced.
void SetAccessibleName(HWND window, const char* name);

// The value a control shows, as the window shows it ("1.0 Sec", "Stereo");
// leading and trailing blanks are dropped. Screen readers read it with the
// control and speak it when it changes.
void SetAccessibleValue(HWND control, const char* text);

// The numbers an assistive tool reads and sets for a scroll bar are its
// positions divided by scale (10 lets a bar of tenths read 0.1 to 10.0). A
// value set by a tool moves the thumb as a drag does and runs the parent's
// response like one (a thumb position, then the end of the scroll).
void SetAccessibleValueScale(HWND bar, int scale);

// Tells assistive tools what a command has done ("File written: ...") as a
// notification over control, and gives control the keyboard focus, so
// that the user hears the result and knows where they are. The text is
// UTF-8. Does nothing while no assistive tool is listening.
void AnnounceResult(HWND control, const char* text);

// The controls that Tab and Shift+Tab visit while an assistive tool is
// listening, in this order (hidden ones are skipped); the control with the
// focus is then marked with a frame around it. Without an assistive tool
// the controls keep their classic keyboard handling: Tab moves nothing.
// When a tool starts listening and no control of the path has the focus,
// the first one takes it.
void SetKeyboardPath(const HWND* controls, int count);

// How far a long command has got, in percent, for assistive tools: a
// progress indicator over place (client pixels of window) that only they
// perceive. A negative percent ends it. Does nothing while no assistive
// tool is listening.
void ReportProgress(HWND window, const RECT& place, const char* name, int percent);

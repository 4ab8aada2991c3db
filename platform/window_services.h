// Window, cursor, timing, message-box and task services.
#pragma once

#include <cstdint>

#include "platform/handles.h"

int GetSystemMetrics(int index);

bool ShowWindow(HWND window, int command);
bool IsWindowVisible(HWND window);
// False while the window takes no input, such as the owner of a running
// modal dialog.
bool IsWindowEnabled(HWND window);
// Marks the rectangle (the whole client area for nullptr) for repainting;
// with erase the area is first filled with the class background brush.
void InvalidateRect(HWND window, const RECT* rect, bool erase);

HCURSOR LoadCursor(HINSTANCE instance, int id);
// Makes cursor current at once, without processing events; returns the
// previous one.
HCURSOR SetCursor(HCURSOR cursor);

std::uint32_t GetTickCount();

// Modal message box. owner 0: system-modal with no owner. caption nullptr:
// the default caption "Error". Returns IDOK or IDCANCEL.
int MessageBox(HWND owner, const char* text, const char* caption, unsigned flags);

struct TaskInfo {
  HINSTANCE instance;
  int showCommand;
};
// Starts the task: brings up the display connection and the application.
// Without a display it prints a clear message on standard error and ends the
// process with exit code 255.
TaskInfo InitTask(int& argc, char** argv);

// The name of the program's desktop entry (without ".desktop"), under
// which docks and task bars find its icon and name whatever the
// executable is called; given before the first window is made.
void SetDesktopEntryName(const char* name);

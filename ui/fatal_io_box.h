// The box that reports a failed write or close before the engine ends the
// process.
#pragma once

void ShowFatalIoBox(const char* text);

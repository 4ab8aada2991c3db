#include "ui/fatal_io_box.h"

#include "platform/window_services.h"

// No owner and system-modal: the main window may be in any state by then.
void ShowFatalIoBox(const char* text) {
  MessageBox(0, text, nullptr, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
}

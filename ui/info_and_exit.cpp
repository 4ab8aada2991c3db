// The Info and Exit buttons.
#include "ui/tone_window.h"

void ToneWindow::InfoResponse(const Message&) {
  Dialog dlg(this, "Info");
  dlg.Execute();
}

// Deleting the main window ends the message loop; nothing of the window may
// be touched after this line.
void ToneWindow::ExitResponse(const Message&) { delete this; }

/*
 * Takes the task's instance for resource loading, routes fatal I/O errors to ShowFatalIoBox and
 * creates the main window in InitMainWindow.
 */
#include "ui/tone_app.h"

#include "engine/output/fatal_io_error.h"
#include "ui/fatal_io_box.h"
#include "platform/window_services.h"
#include "ui/tone_window.h"

ToneApp::ToneApp(int& argc, char** argv) : Application("Orvanta6a", argc, argv) {
  if (Task() != nullptr) ProgramInstance = Task()->instance;
  SetFatalIoReporter(ShowFatalIoBox);
  SetDesktopEntryName("orvanta");
}

void ToneApp::InitMainWindow() { MainWindow = new ToneWindow(nullptr, "Orvanta"); }

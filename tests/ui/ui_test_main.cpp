// Starts the program's application object (without its message loop) so
// that each test can make its own main window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "resources/program_resources.h"
#include "tests/ui/ui_test_support.h"
#include "ui/tone_app.h"

ToneApp* TestApp = nullptr;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--layout-shift=", 15) == 0) TestLayoutShift = std::atoi(argv[i] + 15);
  }
  // Listing needs no display, and starts none.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  RegisterProgramResources();
  static int appArgc = 1;
  static char* appArgv[] = {argv[0], nullptr};
  ToneApp app(appArgc, appArgv);
  TestApp = &app;
  return RUN_ALL_TESTS();
}

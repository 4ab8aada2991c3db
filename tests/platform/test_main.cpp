#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/window_services.h"

int main(int argc, char** argv) {
  // ctest sets the offscreen platform; test discovery runs without it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  // The screen's scale for the toolkit, given as --scale=N.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--scale=", 8) == 0) setenv("QT_SCALE_FACTOR", argv[i] + 8, 1);
  }
  // Listing the tests (at build time, without the leak suppressions) needs
  // no display connection and no fonts.
  if (!GTEST_FLAG_GET(list_tests)) InitTask(argc, argv);
  return RUN_ALL_TESTS();
}

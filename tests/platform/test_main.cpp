#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window_services.h"

int main(int argc, char** argv) {
  // ctest sets the offscreen platform; test discovery runs without it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests (at build time, without the leak suppressions) needs
  // no display connection and no fonts.
  if (!GTEST_FLAG_GET(list_tests)) InitTask(argc, argv);
  return RUN_ALL_TESTS();
}

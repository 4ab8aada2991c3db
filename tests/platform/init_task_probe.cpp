// Starts the task and reports success; the tests run it without a display.
#include <cstdio>

#include "platform/window_services.h"

int main(int argc, char** argv) {
  InitTask(argc, argv);
  std::puts("started");
  return 0;
}

// Starts the task and reports success; the tests run it without a display.
// "--plugins DIR" makes DIR the only place plugins are looked for, as on a
// system where none of them is installed.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "platform/window_services.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--plugins") == 0) {
    QCoreApplication::setLibraryPaths({QString::fromLocal8Bit(argv[2])});
    argc = 1;
  }
  InitTask(argc, argv);
  std::puts("started");
  return 0;
}

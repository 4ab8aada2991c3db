// Prints the main window's control table as JSON for the desktop tests:
// each control's name, client rectangle (a scroll bar's standard height
// filled in) and how much the height grows per step of layout shift; then
// where the window paints its texts and pictures. Into the file named by
// the argument, or on standard output.
#include <cstdio>

#include "platform/classic_metrics.h"
#include "ui/control_places.h"

int main(int argc, char** argv) {
  std::FILE* out = argc > 1 ? std::fopen(argv[1], "w") : stdout;
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "{\n  \"controls\": [\n");
  bool first = true;
  for (const ControlPlace& p : places::All) {
    const int height = p.height != 0 ? p.height : classic::ScrollBarSize;
    std::fprintf(out, "%s    {\"name\": \"%s\", \"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d, "
                "\"height_per_shift\": %d}",
                first ? "" : ",\n", p.name, p.x, p.y, p.width, height, p.heightPerShift);
    first = false;
  }
  std::fprintf(out, "\n  ],\n  \"painted\": {");
  first = true;
  for (const painted::Fact& f : painted::All) {
    std::fprintf(out, "%s\n    \"%s\": %d", first ? "" : ",", f.name, f.value);
    first = false;
  }
  std::fprintf(out, "\n  }\n}\n");
  const bool failed = std::ferror(out) != 0;
  return (std::fclose(out) != 0 || failed) ? 1 : 0;
}

// Writes the completion script of orvanta-cli for one shell; the build
// runs it, and the package installs what it writes.
//   orvanta-cli-completions bash|zsh|fish FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/shell_completions.h"

int main(int argc, char** argv) {
  const std::string script = argc == 3 ? ShellCompletion(argv[1]) : "";
  if (script.empty()) {
    std::fprintf(stderr, "usage: orvanta-cli-completions bash|zsh|fish FILE\n");
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << script;
  out.close();
  if (!out) {
    std::fprintf(stderr, "orvanta-cli-completions: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

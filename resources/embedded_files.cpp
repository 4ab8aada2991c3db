/*
 * Finds a compiled-in file by scanning the table in order, so the first of any equal names wins.
 */
#include "resources/embedded_files.h"

#include <cctype>

namespace {

bool SameNameIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  }
  // Equal only if both ended together: "WAV" does not match "WAVE".
  return *a == *b;
}

}  // namespace

const EmbeddedFile* FindEmbeddedFile(const char* name) {
  if (name == nullptr) return nullptr;
  for (const EmbeddedFile& file : AllEmbeddedFiles()) {
    if (SameNameIgnoringCase(file.name, name)) return &file;
  }
  return nullptr;
}

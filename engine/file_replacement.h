// Writing a file so that its name never holds a half-written file: the data
// goes to a temporary in the same folder, which is renamed over the name
// only once it is complete and closed. Names that are not regular files
// (devices, FIFOs, folders) are opened in place, truncating, as ever.
#pragma once

#include <string>

struct Replacement {
  std::string Target;     // the file to replace, symbolic links followed
  std::string Temporary;  // the file being written; empty when written in place
};

// Opens `path` for writing; returns the descriptor, or -1 with `err` set.
// A name that does not exist yet, or a regular file the caller may write,
// gets a temporary, which keeps the old file's owner and permission bits;
// a new one gets the usual 0666 less the umask. A folder that takes no new
// names but holds a writable file has that file written in place.
int OpenReplacing(const char* path, Replacement& replacement, int& err);

// Renames the closed temporary over the target; returns 0 or the errno.
// On failure the temporary is removed.
int FinishReplacing(Replacement& replacement);

// Removes the temporary, if any, leaving the target as it was.
void AbandonReplacing(Replacement& replacement);

// ".NAME.orvanta-partial-" and six letters or digits in the folder of
// `target`; NAME is cut, at a character boundary, so the name stays
// within the system's 255-byte limit.
std::string TemporaryNameFor(const std::string& target, const char* suffix);

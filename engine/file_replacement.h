// Writing a file so that its name never holds a half-written file: the data
// goes to a temporary in the same folder, which is renamed over the name
// only once it is complete and closed.
//
// The kernel resolves the name, with its own rules for links (protected
// symlinks) and permissions, exactly as for a plain open(name, O_WRONLY |
// O_CREAT): the file is then found again through a descriptor of its real
// folder, and the temporary is made and renamed relative to that
// descriptor, never by walking a path that someone else may change.
//
// Where a rename cannot replace the name (a mount point, a file in a sticky
// folder that the user may write but not rename over, a folder that takes
// no new names, a name reached through a magic link such as /dev/stdout),
// the file is written in place, as a plain writer would; so are names that
// are not regular files (devices, FIFOs, terminals).
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

constexpr std::size_t MaxNameBytes = 255;  // one component of a path

// Fixed buffers: a run allocates nothing once the program has started.
struct Replacement {
  int Folder = -1;                       // descriptor of the folder the temporary is in
  char Target[MaxNameBytes + 1] = {};    // the name to replace, within Folder
  char Temporary[MaxNameBytes + 1] = {};  // the temporary, within Folder; "" when written in place
  bool Existed = false;                  // the target was there: keep its owner and mode
  uid_t Owner = 0;
  gid_t Group = 0;
  mode_t Mode = 0;  // the mode the finished file gets
};

// Opens `path` for writing; returns the descriptor, or -1 with `err` set
// to the reason the kernel gave. The temporary is created 0600; nothing is
// written or truncated before the choice between replacing and writing in
// place is made.
int OpenReplacing(const char* path, Replacement& replacement, int& err);

// Gives the complete temporary, still open as `fd`, the old file's owner
// and mode (or 0666 less the umask for a new file); 0 or the errno.
int SealReplacement(Replacement& replacement, int fd);

// Renames the closed temporary over the target; returns 0 or the errno.
// On failure the temporary is removed.
int FinishReplacing(Replacement& replacement);

// Removes the temporary, if any, leaving the target as it was.
void AbandonReplacing(Replacement& replacement);

// SIGINT, SIGTERM and SIGHUP remove the temporary being written, if any,
// and then end the process by the same signal, so that its parent sees
// the usual status. A signal the parent left ignored stays ignored.
// Called on the thread that writes, before any other thread starts.
void RemoveTemporaryOnSignals();

// ".NAME.orvanta-partial-" and six letters or digits in the folder of
// `target`; NAME is cut, at a character boundary, so the name stays
// within the system's 255-byte limit.
std::string TemporaryNameFor(const std::string& target, const char* suffix);

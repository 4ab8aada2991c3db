// The walk from a path to the folder that holds its file and the name in
// it, by descriptors: the folder part is opened, the entry looked at
// without following it, and an ordinary link read and its text resolved
// again relative to the folder that holds it, one link at a time (so a
// target whose full path is longer than the system's path limit is found
// all the same). Magic links in the folder part (/proc/self/cwd,
// /dev/fd/N/...) are plain folders to the walk; a magic link as the last
// part is an open file, not a place in a folder.
#pragma once

#include <cstddef>
#include <sys/stat.h>

// One component of a path as the walk holds it: 255 bytes on most file
// systems, up to FUSE's 1024 on others.
constexpr std::size_t MaxNameBytes = 1024;
constexpr std::size_t MaxPathBytes = 4096;  // a path, or a link's text, with its NUL

enum class Found {
  Regular,  // a regular file under Name in Folder
  Absent,   // no entry under Name in Folder
  Magic,    // a /proc link that stands for an open file
  Other,    // a folder, device, FIFO or socket
  Raced,    // what the walk met changed while it went (a link or folder vanished)
  Cannot,   // no place the walk can hold (Err says why)
};

struct Place {
  Found What = Found::Raced;
  int Err = 0;          // for Cannot
  bool ViaLink = false;
  int Folder = -1;      // owned by the caller when set
  struct stat Entry {};
};

// Finds the folder and entry that `path` leads to. The last part's name
// goes to `name`; `text` holds the folder parts and link texts on the way.
Place WalkToName(const char* path, char (&name)[MaxNameBytes + 1], char (&text)[MaxPathBytes]);

// The kernel's own resolution of the whole name, with its rules for links:
// an O_PATH descriptor, or -1 with errno.
int ResolveName(const char* path);

// What a file system does and does not do, found out from the file system
// itself before a way of writing is chosen.
#pragma once

#include <cstddef>

// A name that is itself a mount (a bind-mounted file) cannot be renamed
// over.
bool IsMountPoint(int folder, const char* name);

// An append-only folder (chattr +a) takes new names but lets none go.
// Returns 1 or 0, or -1 with errno where the folder cannot be asked: then
// nothing is known, and a temporary made there might never go again.
int IsAppendOnly(int folder);

// The longest name the folder's file system takes, in bytes as far as the
// system knows.
std::size_t NameLimit(int folder);

// Whether the file system writes every overwritten block anew (copy on
// write: btrfs, bcachefs, ZFS), so that space claimed over a file's
// existing blocks (fallocate) reserves nothing for overwriting them.
bool OverwritesNeedNewSpace(int fd);

// What the kernel's own rules would refuse a plain writer, asked of the
// kernel (capabilities, /proc/sys settings) rather than assumed.
#pragma once

#include <sys/stat.h>

bool HasCapability(int capability);

// In a sticky folder only the file's owner, the folder's owner or a holder
// of CAP_FOWNER may rename over (or remove) a file.
bool MayRenameOver(const struct stat& folder, const struct stat& file);

// What fs.protected_regular makes the kernel refuse to a plain writer's
// O_CREAT open of an existing file: another user's file in a sticky folder
// that others (or, at level 2, the group) may write. Without /proc the
// usual level, 1, is assumed.
bool ProtectedRegularRefuses(const struct stat& folder, const struct stat& file);

/*
 * Answers questions about an open descriptor, or a name within an open folder, through statx and
 * fstatfs, and turns a failed call into a usable default, except in IsAppendOnly, which reports it
 * as -1.
 */
#include "engine/output/file_system_probes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include "engine/output/temporary_name.h"

bool IsMountPoint(int folder, const char* name) {
  // Decided by the mount each belongs to; device numbers would call every
  // file of an overlay a mount point.
  struct statx file {}, dir {};
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file) != 0) return false;
  // The mask tells whether the attribute is reported at all; without a set root bit, the mount ids
  // of entry and folder decide.
  if ((file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
    return true;
  if ((file.stx_mask & STATX_MNT_ID) == 0 || ::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &dir) != 0 ||
      (dir.stx_mask & STATX_MNT_ID) == 0)
    return false;
  return file.stx_mnt_id != dir.stx_mnt_id;
}

int IsAppendOnly(int folder) {
  struct statx dir {};
  if (::statx(folder, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &dir) != 0) return -1;
  return (dir.stx_attributes_mask & STATX_ATTR_APPEND) != 0 && (dir.stx_attributes & STATX_ATTR_APPEND) != 0 ? 1 : 0;
}

std::size_t NameLimit(int folder) {
  struct statfs fs {};
  if (::fstatfs(folder, &fs) != 0 || fs.f_namelen <= 0) return MaxTemporaryBytes;
  return static_cast<std::size_t>(fs.f_namelen);
}

bool OverwritesNeedNewSpace(int fd) {
  // The file systems' magic numbers (statfs(2)).
  constexpr unsigned long Btrfs = 0x9123683E, Bcachefs = 0xCA451A4E, Zfs = 0x2FC12FC1;
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  // Compared unsigned, because in a signed 32-bit f_type a magic with its top bit set, such as
  // 0xCA451A4E, reads as negative.
  const auto type = static_cast<unsigned long>(fs.f_type);
  return type == Btrfs || type == Bcachefs || type == Zfs;
}

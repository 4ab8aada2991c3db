/*
 * Predicts from user ids, capabilities and modes whether a rename or an O_CREAT open would be
 * refused; both checks settle a folder that is not sticky first, before any system call.
 */
#include "engine/output/kernel_policy.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A small number from a file under /proc/sys, or `otherwise`.
int KernelSetting(const char* path, int otherwise) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return otherwise;
  char text[16] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  // Only the first digit counts, so "2\n" gives 2; an empty file gives the default.
  if (n <= 0 || text[0] < '0' || text[0] > '9') return otherwise;
  return text[0] - '0';
}

}  // namespace

bool HasCapability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // Version 3 splits the set over two 32-bit words: capability 35 is bit 3 of the second.
  return (data[capability / 32].effective >> (capability % 32)) & 1u;
}

bool MayRenameOver(const struct stat& folder, const struct stat& file) {
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t me = ::geteuid();
  return me == file.st_uid || me == folder.st_uid || HasCapability(CAP_FOWNER);
}

bool ProtectedRegularRefuses(const struct stat& folder, const struct stat& file) {
  if ((folder.st_mode & S_ISVTX) == 0 || file.st_uid == folder.st_uid || file.st_uid == ::geteuid()) return false;
  const int level = KernelSetting("/proc/sys/fs/protected_regular", 1);
  if (level == 0) return false;
  // A folder of mode 1777 refuses from level 1 on, one of mode 1770 only from level 2.
  return (folder.st_mode & S_IWOTH) != 0 || (level >= 2 && (folder.st_mode & S_IWGRP) != 0);
}

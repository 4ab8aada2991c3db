// no_replace_fs [--rename-over] BACKING MOUNTPOINT [FUSE options]
//
// A FUSE file system that passes every call through to the folder BACKING,
// except that it renames nothing over an existing name: such a rename is
// answered with EEXIST, as some FUSE file systems answer it. It has no
// unnamed temporaries (O_TMPFILE) and no hard links, as those have none
// either. With --rename-over it renames as BACKING does: a file system
// without unnamed temporaries alone. Every call works on descriptors under
// BACKING's, so that the folder may be renamed or its path be long; the
// calls hold no state of their own and may run on many threads.
//
// Mounted with -f it stays in the foreground until unmounted (umount or
// fusermount3 -u); -o auto_unmount unmounts it should it die.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int backing = -1;
bool renameOver = false;

// FUSE's "/a/b" as a name under the backing folder.
const char* Relative(const char* path) {
  while (*path == '/') ++path;
  return *path ? path : ".";
}

int Result(int r) { return r < 0 ? -errno : r; }
int Count(ssize_t n) { return n < 0 ? -errno : static_cast<int>(n); }

// The path under /proc/self/fd that names `rel` for the *xattr calls,
// which take no folder descriptor.
std::string ProcPath(const char* rel) { return "/proc/self/fd/" + std::to_string(backing) + "/" + rel; }

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
  if (fi) return Result(::fstat(static_cast<int>(fi->fh), st));
  return Result(::fstatat(backing, Relative(path), st, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size) {
  const ssize_t n = ::readlinkat(backing, Relative(path), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
  return Result(::mknodat(backing, Relative(path), mode, device));
}

int MakeDirectory(const char* path, mode_t mode) { return Result(::mkdirat(backing, Relative(path), mode)); }

int Unlink(const char* path) { return Result(::unlinkat(backing, Relative(path), 0)); }

int RemoveDirectory(const char* path) { return Result(::unlinkat(backing, Relative(path), AT_REMOVEDIR)); }

int Symlink(const char* target, const char* path) { return Result(::symlinkat(target, backing, Relative(path))); }

// The one call that differs from the backing folder's.
int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags & ~RENAME_NOREPLACE) return -EINVAL;
  if (renameOver) return Result(::renameat2(backing, Relative(from), backing, Relative(to), flags));
  struct stat st {};
  if (::fstatat(backing, Relative(to), &st, AT_SYMLINK_NOFOLLOW) == 0) return -EEXIST;
  return Result(::renameat2(backing, Relative(from), backing, Relative(to), RENAME_NOREPLACE));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi) {
  if (fi) return Result(::fchmod(static_cast<int>(fi->fh), mode));
  return Result(::fchmodat(backing, Relative(path), mode, 0));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  if (fi) return Result(::fchown(static_cast<int>(fi->fh), uid, gid));
  return Result(::fchownat(backing, Relative(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  if (fi) return Result(::ftruncate(static_cast<int>(fi->fh), size));
  const int fd = ::openat(backing, Relative(path), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int r = Result(::ftruncate(fd, size));
  ::close(fd);
  return r;
}

int SetTimes(const char* path, const struct timespec times[2], fuse_file_info* fi) {
  if (fi) return Result(::futimens(static_cast<int>(fi->fh), times));
  return Result(::utimensat(backing, Relative(path), times, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* path, fuse_file_info* fi) {
  const int fd = ::openat(backing, Relative(path), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  if (fi->flags & __O_TMPFILE) return -EOPNOTSUPP;
  const int fd = ::openat(backing, Relative(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, size_t size, off_t at, fuse_file_info* fi) {
  return Count(::pread(static_cast<int>(fi->fh), buffer, size, at));
}

int Write(const char*, const char* buffer, size_t size, off_t at, fuse_file_info* fi) {
  return Count(::pwrite(static_cast<int>(fi->fh), buffer, size, at));
}

int StatFs(const char*, struct statvfs* st) { return Result(::fstatvfs(backing, st)); }

// A close's errors are the backing file's (its data is written by then).
int Flush(const char*, fuse_file_info* fi) {
  const int copy = ::dup(static_cast<int>(fi->fh));
  if (copy < 0) return -errno;
  return Result(::close(copy));
}

int Release(const char*, fuse_file_info* fi) {
  ::close(static_cast<int>(fi->fh));
  return 0;
}

int Sync(const char*, int dataOnly, fuse_file_info* fi) {
  const int fd = static_cast<int>(fi->fh);
  return Result(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int Allocate(const char*, int mode, off_t at, off_t length, fuse_file_info* fi) {
  return Result(::fallocate(static_cast<int>(fi->fh), mode, at, length));
}

int SetXattr(const char* path, const char* name, const char* value, size_t size, int flags) {
  return Result(::lsetxattr(ProcPath(Relative(path)).c_str(), name, value, size, flags));
}

int GetXattr(const char* path, const char* name, char* value, size_t size) {
  return Count(::lgetxattr(ProcPath(Relative(path)).c_str(), name, value, size));
}

int ListXattr(const char* path, char* list, size_t size) {
  return Count(::llistxattr(ProcPath(Relative(path)).c_str(), list, size));
}

int RemoveXattr(const char* path, const char* name) {
  return Result(::lremovexattr(ProcPath(Relative(path)).c_str(), name));
}

int ReadDirectory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
  const int fd = ::openat(backing, Relative(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int err = errno;
    ::close(fd);
    return -err;
  }
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  ::closedir(dir);
  return 0;
}

int Access(const char* path, int mask) { return Result(::faccessat(backing, Relative(path), mask, 0)); }

void* Init(fuse_conn_info*, fuse_config* config) {
  // Attributes and names are asked for each time: the backing folder is
  // the only truth, as tests change it beside the mount.
  config->use_ino = 1;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  // A name removed while the file is open goes at once, as on the backing
  // folder, rather than to a .fuse_hidden* name until the last close.
  config->hard_remove = 1;
  return nullptr;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc > 1 && std::strcmp(argv[1], "--rename-over") == 0) {
    renameOver = true;
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s [--rename-over] BACKING MOUNTPOINT [FUSE options]\n", argv[0]);
    return 2;
  }
  backing = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (backing < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
    return 1;
  }
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.mknod = MakeNode;
  ops.mkdir = MakeDirectory;
  ops.unlink = Unlink;
  ops.rmdir = RemoveDirectory;
  ops.symlink = Symlink;
  ops.rename = Rename;
  ops.chmod = ChangeMode;
  ops.chown = ChangeOwner;
  ops.truncate = Truncate;
  ops.utimens = SetTimes;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = StatFs;
  ops.flush = Flush;
  ops.release = Release;
  ops.fsync = Sync;
  ops.fallocate = Allocate;
  ops.setxattr = SetXattr;
  ops.getxattr = GetXattr;
  ops.listxattr = ListXattr;
  ops.removexattr = RemoveXattr;
  ops.readdir = ReadDirectory;
  ops.access = Access;
  ops.init = Init;
  // FUSE's own arguments: the program's name, then all but BACKING.
  argv[1] = argv[0];
  return fuse_main(argc - 1, argv + 1, &ops, nullptr);
}

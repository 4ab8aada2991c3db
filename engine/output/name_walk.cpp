/*
 * Splits a path at its last slash, opens the folder part as an O_PATH descriptor and looks up the
 * entry from there. A symbolic link's text replaces the path and goes through the same steps, so
 * both buffers are overwritten on each hop. The walk holds at most one folder between hops, and
 * hands it over only with Regular, Absent or Other; other results leave nothing to close.
 */
#include "engine/output/name_walk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int MaxLinks = 40;  // as the kernel's own limit

Place Cannot(int err) {
  Place place;
  place.What = Found::Cannot;
  place.Err = err;
  return place;
}

}  // namespace

Place WalkToName(const char* path, char (&name)[MaxNameBytes + 1], char (&text)[MaxPathBytes]) {
  const char* at_text = path;
  int at = AT_FDCWD;
  bool viaLink = false;
  // Hops 0 to 40 let 40 links be followed; the text of a 41st is read but not walked, and the
  // result is ELOOP.
  for (int hop = 0; hop <= MaxLinks; ++hop) {
    const std::size_t length = std::strlen(at_text);
    const char* slash = std::strrchr(at_text, '/');
    const char* base = slash == nullptr ? at_text : slash + 1;
    const std::size_t baseLength = length - static_cast<std::size_t>(base - at_text);
    int err = 0;
    // A trailing slash, as in "out/", leaves an empty last part, which can only name a folder.
    if (baseLength == 0 || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) err = EISDIR;
    else if (baseLength > MaxNameBytes || length >= MaxPathBytes) err = ENAMETOOLONG;
    if (err != 0) {
      if (at != AT_FDCWD) ::close(at);
      return Cannot(err);
    }
    // Copied before the folder part is written: after a link, base points into text.
    std::memcpy(name, base, baseLength + 1);
    // The folder part, NUL-terminated in text (at_text may be text itself).
    if (slash == nullptr) {
      std::memcpy(text, ".", 2);
    } else if (slash == at_text) {
      std::memcpy(text, "/", 2);
    } else {
      const auto folderLength = static_cast<std::size_t>(slash - at_text);
      std::memmove(text, at_text, folderLength);
      text[folderLength] = '\0';
    }
    const int folder = ::openat(at, text, O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Saved at once, since the close below may change errno.
    err = errno;
    if (at != AT_FDCWD) ::close(at);
    at = AT_FDCWD;
    if (folder < 0) {
      // A folder on the way that vanished is a change; anything else is not.
      if (err == ENOENT) return Place{};
      return Cannot(err);
    }
    Place place;
    place.ViaLink = viaLink;
    if (::fstatat(folder, name, &place.Entry, AT_SYMLINK_NOFOLLOW) != 0) {
      err = errno;
      if (err != ENOENT) {
        ::close(folder);
        return Cannot(err);
      }
      place.What = Found::Absent;
      place.Folder = folder;
      return place;
    }
    if (!S_ISLNK(place.Entry.st_mode)) {
      place.What = S_ISREG(place.Entry.st_mode) ? Found::Regular : Found::Other;
      place.Folder = folder;
      return place;
    }
    viaLink = true;
    // Links in /proc stand for an open file, not a place in a folder.
    struct statfs fs {};
    if (::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
      ::close(folder);
      place.What = Found::Magic;
      return place;
    }
    const ssize_t n = ::readlinkat(folder, name, text, sizeof text - 1);
    if (n <= 0) {  // the link went or changed meanwhile
      ::close(folder);
      return Place{};
    }
    text[n] = '\0';
    // The folder stays open because a relative text such as "../b" starts from it; for an absolute
    // text openat ignores it.
    at_text = text;
    at = folder;
  }
  if (at != AT_FDCWD) ::close(at);
  return Cannot(ELOOP);
}

int ResolveName(const char* path) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
  // Errors other than ENOSYS are final, and errno reaches the caller untouched.
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  return ::open(path, O_PATH | O_CLOEXEC);  // a kernel without openat2
}

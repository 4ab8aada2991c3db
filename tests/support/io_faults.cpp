/*
 * Stands in front of the C library's calls for writing, closing and opening files, and makes a
 * chosen call fail or store less than was asked. ArmIoFaults sets the faults and restarts the
 * count; each write wrapper then asks Faulted, which answers the call itself, shortens it or lets
 * it go on to the __real_ function. The state is shared by the whole process, not kept per file.
 */
#include "tests/support/io_faults.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

extern "C" {
ssize_t __real_write(int fd, const void* buffer, size_t size);
ssize_t __real_writev(int fd, const iovec* parts, int count);
ssize_t __real_pwrite(int fd, const void* buffer, size_t size, off_t at);
ssize_t __real_pwrite64(int fd, const void* buffer, size_t size, off64_t at);
int __real_close(int fd);
int __real_openat(int folder, const char* name, int flags, ...);
int __real_openat64(int folder, const char* name, int flags, ...);
long __real_syscall(long number, ...);
}

namespace {

IoFaults Armed;
int Writes = 0;
// Set by each write to a regular file, even one that is made to fail, and kept across arming.
int LastWritten = -1;
bool Exhausted = false;  // after a short write: the disk is full

bool IsRegular(int fd) {
  struct stat st {};
  // Descriptors 0 to 2 are left out, so test output redirected to a file is neither counted nor
  // failed.
  return fd > 2 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The fault for this write, if any: -1 with errno set, or a size to use.
// `size` is what was asked.
bool Faulted(int fd, std::size_t& size, ssize_t& result) {
  if (!IsRegular(fd)) return false;
  LastWritten = fd;
  // Comes before the count, so writes answered here do not show in WritesSinceArming. It holds for
  // every regular file until the next arming.
  if (Exhausted) {
    result = 0;
    return true;
  }
  // The count is at least 1 here, so the default WriteNumber of 0 matches no write.
  if (++Writes != Armed.WriteNumber) return false;
  if (Armed.ShortWrite) {
    // Returning false with a smaller size makes the caller do a real write: of 4096 bytes asked,
    // 2048 are stored.
    size /= 2;
    Exhausted = true;
    return false;
  }
  if (Armed.WriteErrno != 0) {
    errno = Armed.WriteErrno;
    result = -1;
    return true;
  }
  return false;
}

// With 64-bit file offsets on a 32-bit target the C library's headers turn
// pwrite and openat into pwrite64 and openat64; both names are wrapped.
template <class Offset, class Real>
ssize_t PositionedWrite(int fd, const void* buffer, size_t size, Offset at, Real real) {
  ssize_t result = 0;
  if (Faulted(fd, size, result)) return result;
  return real(fd, buffer, size, at);
}

mode_t ModeArgument(int flags, va_list args) {
  // Callers pass a mode only with these flags, and reading an absent argument is undefined.
  // O_TMPFILE includes the O_DIRECTORY bit, so its whole value is compared; otherwise a plain
  // directory open would match.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) return static_cast<mode_t>(va_arg(args, int));
  return 0;
}

template <class Real>
int OpenAt(int folder, const char* name, int flags, mode_t mode, Real real) {
  if (Armed.NoUnnamedTemporaries && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(folder, name, flags, mode);
}

}  // namespace

void ArmIoFaults(const IoFaults& faults) {
  Armed = faults;
  Writes = 0;
  Exhausted = false;
}

int WritesSinceArming() { return Writes; }

extern "C" {

ssize_t __wrap_write(int fd, const void* buffer, size_t size) {
  ssize_t result = 0;
  if (Faulted(fd, size, result)) return result;
  return __real_write(fd, buffer, size);
}

ssize_t __wrap_writev(int fd, const iovec* parts, int count) {
  std::size_t size = 0;
  for (int i = 0; i < count; ++i) size += parts[i].iov_len;
  const std::size_t asked = size;
  ssize_t result = 0;
  if (Faulted(fd, size, result)) return result;
  // A shortened call writes from the first part only, which keeps the result at or below half:
  // parts of 30 and 10 bytes store 20, parts of 10 and 30 store 10.
  if (size == asked) return __real_writev(fd, parts, count);
  return __real_write(fd, parts[0].iov_base, size < parts[0].iov_len ? size : parts[0].iov_len);
}

ssize_t __wrap_pwrite(int fd, const void* buffer, size_t size, off_t at) {
  return PositionedWrite(fd, buffer, size, at, __real_pwrite);
}

ssize_t __wrap_pwrite64(int fd, const void* buffer, size_t size, off64_t at) {
  return PositionedWrite(fd, buffer, size, at, __real_pwrite64);
}

int __wrap_close(int fd) {
  // The descriptor is really closed before the failure is reported, so none leaks. Clearing
  // CloseErrno makes the fault strike once.
  const int result = __real_close(fd);
  if (fd == LastWritten && Armed.CloseErrno != 0) {
    errno = Armed.CloseErrno;
    Armed.CloseErrno = 0;
    LastWritten = -1;
    return -1;
  }
  return result;
}

int __wrap_openat(int folder, const char* name, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAt(folder, name, flags, mode, __real_openat);
}

int __wrap_openat64(int folder, const char* name, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = ModeArgument(flags, args);
  va_end(args);
  return OpenAt(folder, name, flags, mode, __real_openat64);
}

// The system call by number: openat2 is reached only this way.
long __wrap_syscall(long number, ...) {
  va_list args;
  va_start(args, number);
  long a[6];
  for (long& v : a) v = va_arg(args, long);
  va_end(args);
  if (number == SYS_openat2 && Armed.NoUnnamedTemporaries) {
    // The third argument of openat2 points to its open_how, which holds the flags that openat
    // takes directly.
    const auto* how = reinterpret_cast<const open_how*>(a[2]);
    if ((how->flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
  }
  return __real_syscall(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // extern "C"

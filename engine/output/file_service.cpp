#include "engine/output/file_service.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

std::uint16_t LastError = 0;
int LastErrno = 0;

enum class Step { Create, Write, Close };

std::uint16_t CodeFor(int err, Step step) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return IoCode::PathNotFound;
    case EMFILE:
    case ENFILE:
      return IoCode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return IoCode::AccessDenied;
    case EBADF:
      return IoCode::InvalidHandle;
    case EROFS:
      return IoCode::WriteProtected;
    default:
      return step == Step::Create ? IoCode::AccessDenied : IoCode::DiskWriteError;
  }
}

void Fail(std::uint16_t code, int err) {
  LastError = code;
  LastErrno = err;
}

// A failed write or close: the temporary, if any, goes, so that nothing but
// the previous file remains under the name.
void FailAndAbandon(OutputFile& file, std::uint16_t code, int err) {
  Fail(code, err);
  AbandonReplacing(file.Pending);
}

// Sends what is held, then `wanted` bytes; returns how many of the latter
// were stored. err receives the system's error, if any.
std::size_t Send(OutputFile& file, const std::uint8_t* bytes, std::size_t wanted, int& err) {
  std::size_t held = file.HeldSize, done = 0;
  while (err == 0 && (held > 0 || done < wanted)) {
    iovec parts[2] = {{file.Held + file.HeldSize - held, held},
                      {const_cast<std::uint8_t*>(bytes) + done, wanted - done}};
    const ssize_t n = held > 0 ? ::writev(file.Handle, parts, 2) : ::write(file.Handle, bytes + done, wanted - done);
    if (n > 0) {
      const std::size_t fromHeld = std::min(held, static_cast<std::size_t>(n));
      held -= fromHeld;
      done += static_cast<std::size_t>(n) - fromHeld;
    } else if (n < 0 && errno != EINTR) {
      err = errno;
    } else if (n == 0) {
      break;
    }
  }
  file.HeldSize = 0;
  return done;
}

// After a write of `done` bytes out of the `asked`: a failure is recorded.
void CheckStored(OutputFile& file, std::size_t done, std::size_t asked, int err) {
  if (err != 0) {
    FailAndAbandon(file, CodeFor(err, Step::Write), err);
  } else if (done < asked) {
    // Stored less than asked without a reported error (a full disk): a
    // failure all the same, so a cut-off file never looks finished.
    FailAndAbandon(file, IoCode::DiskWriteError, ENOSPC);
  }
}

// Claims `bytes` for a file written in place before any of its old bytes
// is touched: the space (fallocate, or else the free space the file system
// reports) and the file-size limit. Only then is it cut to that size, so
// that its old bytes are overwritten, never freed first. 0 or the errno.
int ClaimInPlace(int fd, std::uint64_t bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur) return EFBIG;
  const auto size = static_cast<off_t>(bytes);
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    const int err = errno;
    if (err != EOPNOTSUPP && err != ENOSYS) {
      // Blocks claimed beyond the end before the failure go again.
      static_cast<void>(::ftruncate(fd, st.st_size));
      return err;
    }
    struct statvfs fs {};
    const std::uint64_t held = static_cast<std::uint64_t>(st.st_blocks) * 512;
    if (::fstatvfs(fd, &fs) == 0 && bytes > held &&
        static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < bytes - held)
      return ENOSPC;
  }
  if (st.st_size > size && ::ftruncate(fd, size) != 0) return errno;
  return 0;
}

}  // namespace

void BindOutput(OutputFile& file, const char* name) {
  file.Name = name;
  file.Descriptor = -1;
}

void BindOutputDescriptor(OutputFile& file, int descriptor) {
  file.Name = nullptr;
  file.Descriptor = descriptor;
}

void CreateOutput(OutputFile& file, std::uint16_t recordSize) {
  if (file.IsOpen) CloseOutput(file);
  int err = 0;
  int fd = -1;
  if (file.Descriptor >= 0) {
    fd = file.Descriptor;
    file.Descriptor = -1;  // closing ends it, so it serves one run
    AbandonReplacing(file.Pending);  // nothing of an earlier run's name applies
    file.Pending.Way = WriteWay::Plain;
    file.Pending.Why = InPlaceReason::None;
  } else if (file.Name != nullptr) {
    fd = OpenReplacing(file.Name, file.Pending, err);
  } else {
    err = ENOENT;
  }
  if (fd < 0) {
    Fail(CodeFor(err, Step::Create), err);
    return;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  file.HoldStart = known && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
  const bool temporary = file.Pending.Way == WriteWay::Unnamed || file.Pending.Way == WriteWay::Named;
  const int flags = ::fcntl(fd, F_GETFL);
  file.AppendFlags = -1;
  if (known && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) != 0) {
    // Appending writes ignore the offset they are given: the file is
    // written from its end with O_APPEND cleared, and gets it back at close.
    // An append-only file (chattr +a) keeps O_APPEND: its header could
    // only go first and claim the whole file before it is there, so it is
    // refused before anything is written.
    file.Start = ::lseek(fd, 0, SEEK_END);
    if (file.Start < 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) {
      const int err = errno;
      ::close(fd);
      Fail(CodeFor(err, Step::Create), err);
      return;
    }
    file.AppendFlags = flags;
  } else {
    file.Start = ::lseek(fd, 0, SEEK_CUR);
  }
  file.Rewritable = known && S_ISREG(st.st_mode) && !temporary && flags >= 0 && file.Start >= 0 &&
                    ((flags & O_APPEND) == 0 || file.AppendFlags >= 0);
  file.HeldSize = 0;
  file.TruncateFirst = file.Pending.Way == WriteWay::InPlace;
  file.Handle = fd;
  file.IsOpen = true;
  file.RecordSize = recordSize;
}

void ReserveOutput(OutputFile& file, std::uint64_t bytes) {
  if (!file.IsOpen) {
    Fail(IoCode::FileNotOpen, EBADF);
    return;
  }
  if (!file.TruncateFirst) return;
  file.TruncateFirst = false;
  const int err = ClaimInPlace(file.Handle, bytes);
  if (err != 0) FailAndAbandon(file, CodeFor(err, Step::Write), err);
}

void WriteOutput(OutputFile& file, const void* buffer, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  if (!file.IsOpen) {
    Fail(IoCode::FileNotOpen, EBADF);
    return;
  }
  const std::size_t wanted = std::size_t{count} * file.RecordSize;
  int err = 0;
  if (file.TruncateFirst) {
    // In place without a claim: truncated now, as a plain writer's open would.
    file.TruncateFirst = false;
    if (::ftruncate(file.Handle, 0) != 0) err = errno;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (file.HoldStart) {
    file.HoldStart = false;
    if (wanted <= sizeof file.Held) {
      std::memcpy(file.Held, bytes, wanted);
      file.HeldSize = static_cast<std::uint8_t>(wanted);
      written = count;
      return;
    }
  }
  const std::size_t done = Send(file, bytes, wanted, err);
  written = static_cast<std::uint16_t>(done / file.RecordSize);
  CheckStored(file, done, wanted, err);
}

void RewriteOutputStart(OutputFile& file, const void* buffer, std::uint16_t count, std::uint16_t& written) {
  written = 0;
  if (!file.IsOpen || !file.Rewritable) {
    Fail(IoCode::FileNotOpen, EBADF);
    return;
  }
  const std::size_t wanted = std::size_t{count} * file.RecordSize;
  int err = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (err == 0 && done < wanted) {
    const ssize_t n = ::pwrite(file.Handle, bytes + done, wanted - done, static_cast<off_t>(file.Start + done));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
    }
  }
  written = static_cast<std::uint16_t>(done / file.RecordSize);
  CheckStored(file, done, wanted, err);
}

void CloseOutput(OutputFile& file) {
  if (!file.IsOpen) {
    Fail(IoCode::FileNotOpen, EBADF);
    return;
  }
  int err = 0;
  if (file.HeldSize > 0) Send(file, nullptr, 0, err);
  if (err == 0) err = SealReplacement(file.Pending, file.Handle);  // may take a new handle
  if (file.AppendFlags >= 0) static_cast<void>(::fcntl(file.Handle, F_SETFL, file.AppendFlags));
  file.AppendFlags = -1;
  if (::close(file.Handle) != 0 && err == 0) err = errno;
  file.Handle = -1;
  file.IsOpen = false;
  // Any close error may mean lost data (deferred write errors), so it counts.
  if (err == 0) err = FinishReplacing(file.Pending);
  if (err != 0) FailAndAbandon(file, CodeFor(err, Step::Close), err);
}

std::uint16_t IoResult() {
  const std::uint16_t code = LastError;
  LastError = 0;
  return code;
}

int IoSystemError() { return LastErrno; }

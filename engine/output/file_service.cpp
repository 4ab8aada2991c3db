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

#include "engine/output/file_system_probes.h"
#include "engine/output/signal_cleanup.h"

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
// reports) and the file-size limit. The cut to that size comes after the
// first write, so that its old bytes are overwritten, never freed first.
// 0 or the errno.
int ClaimInPlace(int fd, std::uint64_t bytes) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && bytes > limit.rlim_cur) return EFBIG;
  const auto size = static_cast<off_t>(bytes);
  // Blocks shared with another file (a reflink copy) are made the file's
  // own, so that overwriting them needs no new space; where nothing is
  // shared, or the file system shares nothing, this does nothing.
  if (const off_t shared = std::min(size, st.st_size);
      shared > 0 && ::fallocate(fd, FALLOC_FL_UNSHARE_RANGE | FALLOC_FL_KEEP_SIZE, 0, shared) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
    return errno;
  std::uint64_t needed = 0;  // what the file system must still have free
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
    const int err = errno;
    if (err != EOPNOTSUPP && err != ENOSYS) {
      // Blocks claimed beyond the end before the failure go again.
      static_cast<void>(::ftruncate(fd, st.st_size));
      return err;
    }
    const std::uint64_t held = static_cast<std::uint64_t>(st.st_blocks) * 512;
    needed = bytes > held ? bytes - held : 0;
  }
  // Copy on write: every block is written anew, however much is claimed.
  if (OverwritesNeedNewSpace(fd)) needed = bytes;
  struct statvfs fs {};
  if (needed > 0 && ::fstatvfs(fd, &fs) == 0 && static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize < needed)
    return ENOSPC;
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
  MarkDelivered(false);  // a new run: a signal ends it as a signal does
  int err = 0;
  int fd = -1;
  if (file.Descriptor >= 0) {
    fd = file.Descriptor;
    file.Descriptor = -1;  // closing ends it, so it serves one run
    AbandonReplacing(file.Pending);  // nothing of an earlier run's name applies
    file.Pending.Way = WriteWay::Plain;
    file.Pending.Why = InPlaceReason::None;
    file.Pending.Aside[0] = '\0';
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
  file.CutTo = -1;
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
  if (err != 0) {
    FailAndAbandon(file, CodeFor(err, Step::Write), err);
    return;
  }
  file.CutTo = static_cast<long long>(bytes);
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
  std::size_t done = Send(file, bytes, wanted, err);
  if (file.CutTo >= 0 && err == 0 && done == wanted) {
    // Its start now claims no samples: the old bytes past the new size go.
    struct stat st {};
    if (::fstat(file.Handle, &st) != 0) err = errno;
    else if (st.st_size > file.CutTo && ::ftruncate(file.Handle, static_cast<off_t>(file.CutTo)) != 0) err = errno;
    if (err != 0) done = 0;
    file.CutTo = -1;
  }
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
  // The last write: the file is complete the moment it is stored, and a
  // signal that comes with it is taken only once that is known.
  const CleanupSignalsHeld held;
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
  if (err == 0 && done == wanted) MarkDelivered(true);
  CheckStored(file, done, wanted, err);
}

void CloseOutput(OutputFile& file) {
  if (!file.IsOpen) {
    Fail(IoCode::FileNotOpen, EBADF);
    return;
  }
  int err = 0;
  if (file.HeldSize > 0) Send(file, nullptr, 0, err);
  const bool temporary = file.Pending.Way == WriteWay::Unnamed || file.Pending.Way == WriteWay::Named;
  // Written in place or to a descriptor, the file is complete now; a
  // temporary is once it has the name (FinishReplacing).
  if (err == 0 && !temporary) MarkDelivered(true);
  if (err == 0) err = SealReplacement(file.Pending, file.Handle);  // may take a new handle
  if (file.AppendFlags >= 0) static_cast<void>(::fcntl(file.Handle, F_SETFL, file.AppendFlags));
  file.AppendFlags = -1;
  if (::close(file.Handle) != 0 && err == 0) err = errno;
  file.Handle = -1;
  file.IsOpen = false;
  // Any close error may mean lost data (deferred write errors), so it counts.
  if (err == 0) err = FinishReplacing(file.Pending);
  MarkDelivered(false);  // the run is over: a later signal ends the process as a signal does
  if (err != 0) FailAndAbandon(file, CodeFor(err, Step::Close), err);
}

std::uint16_t IoResult() {
  const std::uint16_t code = LastError;
  LastError = 0;
  return code;
}

int IoSystemError() { return LastErrno; }

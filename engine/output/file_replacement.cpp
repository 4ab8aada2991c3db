#include "engine/output/file_replacement.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "engine/output/file_system_probes.h"
#include "engine/output/kernel_policy.h"
#include "engine/output/signal_cleanup.h"
#include "engine/output/step_aside.h"

namespace {

constexpr int Attempts = 8;  // resolutions tried while the name keeps changing

// ---- Small helpers -------------------------------------------------------

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void ProcName(int fd, char (&out)[32]) { std::snprintf(out, sizeof out, "/proc/self/fd/%d", fd); }

// An owner, mode or attribute call's result: 0, or the errno that counts.
int Kept(int result) {
  if (result == 0) return 0;
  return NotKeptHere(errno) ? 0 : errno;
}

// Gives `fd` the mode, unless it has it already.
int SetMode(int fd, mode_t mode) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && (st.st_mode & 07777) == mode) return 0;
  return Kept(::fchmod(fd, mode));
}

int SetOwner(int fd, uid_t owner, gid_t group) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_uid == owner && st.st_gid == group) return 0;
  return Kept(::fchown(fd, owner, group));
}

// ---- Temporaries ---------------------------------------------------------

// Tries `make(name)` under fresh random temporary names beside the target
// until one is free, cutting the name shorter where the file system wants
// shorter ones; the name that took is published, with the clean-up signals
// held, as the temporary to remove. 0 or the errno.
template <class Make>
int UnderRandomName(Replacement& r, Make make) {
  std::size_t limit = NameLimit(r.Folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[SuffixLetters + 1];
    RandomSuffix(suffix);
    char name[MaxTemporaryBytes + 1];
    if (!TemporaryNameOf(r.Target, suffix, limit, name)) return ENAMETOOLONG;
    const CleanupSignalsHeld held;
    if (make(name)) {
      std::memcpy(r.Temporary, name, sizeof name);
      r.Linked = true;
      PublishTemporary(r.Folder, r.Temporary);
      return 0;
    }
    if (errno == ENAMETOOLONG) {
      // Half as much of NAME, down to none: the file system counts its
      // limit otherwise than in bytes (exFAT's characters).
      const std::size_t kept = std::strlen(name) - TemporaryMarkBytes;
      if (kept == 0) return ENAMETOOLONG;
      limit = TemporaryMarkBytes + kept / 2;
      continue;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Creates a named temporary beside the target, open to its owner alone.
int CreateNamed(Replacement& r, int& err) {
  int fd = -1;
  err = UnderRandomName(r, [&](const char* name) {
    fd = ::openat(r.Folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return fd >= 0;
  });
  if (err != 0) return -1;
  r.Way = WriteWay::Named;
  return fd;
}

// An unnamed temporary in the target's folder, made with `mode` as any
// file is (the umask or the default ACL apply), open for reading as well
// so that its bytes can be copied should it never be linked; -1 with err
// where the filesystem has none.
int CreateUnnamed(Replacement& r, mode_t mode, int& err) {
  open_how how{};
  how.flags = O_TMPFILE | O_RDWR | O_CLOEXEC;
  how.mode = mode;
  // openat2 with no resolve flags is openat; it is used here, and for the
  // name's first resolution, only so that tests can pick this one call out
  // by its count (the second openat2) and inject a file system without
  // unnamed temporaries from outside.
  long fd = ::syscall(SYS_openat2, r.Folder, ".", &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) fd = ::openat(r.Folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  r.Way = WriteWay::Unnamed;
  return static_cast<int>(fd);
}

bool NoUnnamedTemporaries(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS; }

// Removes the temporary's name, if it has one, with the clean-up signals
// held so that their handler never sees it half forgotten.
void UnlinkTemporary(Replacement& r) {
  if (r.Linked) {
    const CleanupSignalsHeld held;
    ::unlinkat(r.Folder, r.Temporary, 0);
    r.Linked = false;
    ForgetTemporary();
  }
  r.Temporary[0] = '\0';
}

// What a new file gets from the kernel in the folder (its default ACL or
// the umask), as the mode and carried ACL of a named temporary.
void NewFileAccessOf(Replacement& r) {
  unsigned char folderAcl[AclBytes], acl[AclBytes];
  char self[32];
  ProcName(r.Folder, self);
  const ssize_t size = ::getxattr(self, DefaultAcl, folderAcl, sizeof folderAcl);
  std::size_t aclSize = 0;
  r.Mode = NewFileAccess(folderAcl, size > 0 ? static_cast<std::size_t>(size) : 0, CurrentUmask(), acl, aclSize);
  r.Carried.Size = 0;
  if (aclSize > 0) r.Carried.Append(AccessAcl, acl, aclSize);
}

// Gives the temporary what the old file had that must be decided before a
// byte is written: owner and group, ACL, attributes; then closes it to
// others (0600). 0, or the reason it cannot be kept.
InPlaceReason KeepOwnerAndAttributes(Replacement& r, int temporary) {
  if (SetOwner(temporary, r.Owner, r.Group) != 0) return InPlaceReason::OwnerNotKept;
  // An ACL the folder's default gave the temporary is not the old file's.
  if (!r.Carried.Has(AccessAcl) && ::fremovexattr(temporary, AccessAcl) != 0 && errno != ENODATA &&
      !NotKeptHere(errno))
    return InPlaceReason::AttributesNotKept;
  if (const int err = r.Carried.ApplyTo(temporary); err != 0 && !NotKeptHere(err))
    return InPlaceReason::AttributesNotKept;
  if (SetMode(temporary, 0600) != 0) return InPlaceReason::AttributesNotKept;
  return InPlaceReason::None;
}

// ---- The ways of writing --------------------------------------------------

enum class Step { Done, Failed, Raced };

// The file itself, as a plain writer would write it; its bytes stay until
// the writer claims the new size.
Step WriteInPlace(Replacement& r, InPlaceReason why, int fd, int& out) {
  UnlinkTemporary(r);
  CloseIfOpen(r.Folder);
  r.Way = WriteWay::InPlace;
  r.Why = why;
  r.Existed = false;
  r.SyncBeforeRename = false;
  r.Carried.Size = 0;
  out = fd;
  return Step::Done;
}

// What a plain writer opens: devices, FIFOs, terminals, sockets, and a
// magic link's file. No O_TRUNC: a regular file found here is truncated
// only once it is known to be the one resolved.
Step OpenPlainly(const char* path, Replacement& r, InPlaceReason why, int& out, int& err) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    err = errno;
    if (fd >= 0) ::close(fd);
    return Step::Failed;
  }
  if (!S_ISREG(st.st_mode)) {
    r.Way = WriteWay::Plain;
    out = fd;
    return Step::Done;
  }
  if (why != InPlaceReason::MagicLink && st.st_size > 0) {  // a file appeared meanwhile
    ::close(fd);
    return Step::Raced;
  }
  return WriteInPlace(r, why, fd, out);
}

// The fallback ladder for a regular file that the kernel found under the
// name, as `target`, and the walk found in r.Folder under r.Target:
// replace it through a temporary, else write it in place, each step with
// its reason.
Step ReplaceExisting(const struct stat& target, Replacement& r, int& out, int& err) {
  struct stat dir {};
  if (::fstat(r.Folder, &dir) != 0) {
    err = errno;
    return Step::Failed;
  }
  // Refused to a plain writer, refused here: fs.protected_regular, then the
  // permissions, by a plain writer's open. (Without O_CREAT: a file that
  // vanished meanwhile is a race, never an empty file made here.)
  if (ProtectedRegularRefuses(dir, target)) {
    err = EACCES;
    return Step::Failed;
  }
  const int fd = ::openat(r.Folder, r.Target, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  struct stat now {};
  if (fd < 0) {
    err = errno;
    return err == ELOOP || err == ENOENT ? Step::Raced : Step::Failed;
  }
  if (::fstat(fd, &now) != 0) {
    err = errno;
    ::close(fd);
    return Step::Failed;
  }
  if (!SameFile(now, target)) {  // renamed over meanwhile
    ::close(fd);
    return Step::Raced;
  }

  // 1. What no temporary can replace.
  if (IsMountPoint(r.Folder, r.Target)) return WriteInPlace(r, InPlaceReason::MountPoint, fd, out);
  if (!MayRenameOver(dir, now)) return WriteInPlace(r, InPlaceReason::StickyFolder, fd, out);
  switch (IsAppendOnly(r.Folder)) {
    case 1: return WriteInPlace(r, InPlaceReason::AppendOnlyFolder, fd, out);
    case 0: break;
    default:  // unknown: neither way is known to be safe, so nothing is made
      err = errno;
      ::close(fd);
      return Step::Failed;
  }
  // 2. What it could not carry.
  switch (CollectAttributes(fd, r.Carried, r.AttributeNames)) {
    case Collected::All: break;
    case Collected::DoNotFit: return WriteInPlace(r, InPlaceReason::AttributesDoNotFit, fd, out);
    case Collected::Unreadable: return WriteInPlace(r, InPlaceReason::AttributesUnreadable, fd, out);
  }
  // 3. A temporary beside it.
  int temporary = CreateUnnamed(r, 0600, err);
  if (temporary < 0 && NoUnnamedTemporaries(err)) temporary = CreateNamed(r, err);
  if (temporary < 0) {
    if (err == EACCES || err == EPERM || err == EROFS) return WriteInPlace(r, InPlaceReason::NoNewNames, fd, out);
    ::close(fd);
    return Step::Failed;
  }
  // 4. What it must keep, found out before a byte is written.
  r.Owner = now.st_uid;
  r.Group = now.st_gid;
  if (const InPlaceReason why = KeepOwnerAndAttributes(r, temporary); why != InPlaceReason::None) {
    ::close(temporary);
    return WriteInPlace(r, why, fd, out);
  }
  ::close(fd);
  r.Existed = true;
  r.SyncBeforeRename = now.st_size > 0;
  r.Mode = AfterAWrite(now.st_mode & 07777, HasCapability(CAP_FSETID));
  out = temporary;
  return Step::Done;
}

Step ReplaceAbsent(Replacement& r, int& out, int& err) {
  const int appendOnly = IsAppendOnly(r.Folder);
  if (appendOnly < 0) {  // a temporary made there might never go again
    err = errno;
    return Step::Failed;
  }
  if (appendOnly == 1) {
    // No temporary could be renamed in or removed: made as a plain writer
    // makes it.
    const int fd = ::openat(r.Folder, r.Target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      err = errno;
      return err == EEXIST ? Step::Raced : Step::Failed;
    }
    return WriteInPlace(r, InPlaceReason::NewInAppendOnlyFolder, fd, out);
  }
  // Unnamed, the kernel gives the file what any new file gets.
  const int unnamed = CreateUnnamed(r, 0666, err);
  if (unnamed >= 0) {
    r.Carried.Size = 0;
    out = unnamed;
    return Step::Done;
  }
  if (!NoUnnamedTemporaries(err)) return Step::Failed;
  NewFileAccessOf(r);
  const int named = CreateNamed(r, err);
  if (named < 0) return Step::Failed;
  out = named;
  return Step::Done;
}

Step TryOnce(const char* path, Replacement& r, int& out, int& err) {
  const int target = ResolveName(path);
  struct stat file {};
  if (target >= 0 && ::fstat(target, &file) != 0) file.st_mode = 0;
  const int resolved = target >= 0 ? 0 : errno;
  if (target >= 0) ::close(target);
  if (resolved != 0 && resolved != ENOENT) {
    err = resolved;
    return Step::Failed;
  }
  if (resolved == 0 && !S_ISREG(file.st_mode)) return OpenPlainly(path, r, InPlaceReason::None, out, err);

  const Place place = WalkToName(path, r.Target, r.PathText);
  r.Folder = place.Folder;
  Step step = Step::Raced;
  if (place.What == Found::Magic && resolved == 0) {
    step = OpenPlainly(path, r, InPlaceReason::MagicLink, out, err);
  } else if (place.What == Found::Regular && resolved == 0 && SameFile(place.Entry, file)) {
    step = ReplaceExisting(file, r, out, err);
  } else if ((place.What == Found::Raced || place.What == Found::Cannot) && resolved == ENOENT) {
    // No place to put a temporary ("", "missing/x", "name/"): the kernel
    // says why, as for any writer.
    step = OpenPlainly(path, r, InPlaceReason::None, out, err);
  } else if (place.What == Found::Cannot) {
    err = place.Err;
    step = Step::Failed;
  } else if (place.What == Found::Absent && resolved == ENOENT) {
    // Through a dangling link the kernel makes the file (or refuses to, as
    // for any writer), and it is written in place.
    step = place.ViaLink ? OpenPlainly(path, r, InPlaceReason::DanglingLink, out, err) : ReplaceAbsent(r, out, err);
  }
  if (step != Step::Done) {
    UnlinkTemporary(r);
    CloseIfOpen(r.Folder);
  }
  if (step == Step::Done && r.Way != WriteWay::Unnamed && r.Way != WriteWay::Named) CloseIfOpen(r.Folder);
  return step;
}

// Copies the bytes of `from` (complete, open for reading) to `to`; 0 or
// the errno.
int CopyBytes(int from, int to) {
  struct stat st {};
  if (::fstat(from, &st) != 0) return errno;
  off_t in = 0, outAt = 0;
  while (in < st.st_size) {
    const ssize_t n = ::copy_file_range(from, &in, to, &outAt, static_cast<std::size_t>(st.st_size - in), 0);
    if (n > 0) continue;
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
    // Copied through a buffer where the kernel cannot do it for us.
    char buffer[16384];
    const ssize_t got = ::pread(from, buffer, sizeof buffer, in);
    if (got <= 0) return got == 0 ? EIO : errno;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::pwrite(to, buffer + done, static_cast<std::size_t>(got - done), outAt);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put == 0 ? EIO : errno;
      done += put;
      outAt += put;
    }
    in += got;
  }
  return 0;
}

// An unnamed temporary that could not be linked: its bytes go to a named
// one made as the named way makes it, which takes its place in `fd`.
int CopyToNamed(Replacement& r, int& fd) {
  int err = 0;
  if (!r.Existed) NewFileAccessOf(r);
  const int named = CreateNamed(r, err);
  if (named < 0) return err;
  err = CopyBytes(fd, named);
  if (err == 0 && r.Existed) {
    if (KeepOwnerAndAttributes(r, named) != InPlaceReason::None) err = EPERM;
  }
  ::close(fd);
  fd = named;
  return err;
}

// Links the complete unnamed temporary in under a random name.
int LinkUnnamed(Replacement& r, int fd) {
  char self[32];
  ProcName(fd, self);
  return UnderRandomName(r, [&](const char* name) {
    int linked = ::linkat(fd, "", r.Folder, name, AT_EMPTY_PATH);
    if (linked != 0 && (errno == ENOENT || errno == EPERM))  // AT_EMPTY_PATH wants a capability
      linked = ::linkat(AT_FDCWD, self, r.Folder, name, AT_SYMLINK_FOLLOW);
    return linked == 0;
  });
}

// The complete temporary gets its final mode, ACL and attributes, and
// reaches the disk when it replaces a non-empty file; 0 or the errno.
int Finalise(Replacement& r, int fd) {
  if (r.Way == WriteWay::Named || r.Existed) {
    // The ACL first: setting it sets the mode's group bits from its mask;
    // the mode then sets owner, mask and others exactly.
    if (const int err = r.Carried.ApplyTo(fd); err != 0 && !NotKeptHere(err)) return err;
    if (const int err = SetMode(fd, r.Mode)) return err;
  }
  // The old file stays on the disk until the new one is there too.
  if (r.SyncBeforeRename && ::fsync(fd) != 0) return errno;
  return 0;
}

}  // namespace

const char* InPlaceReasonText(InPlaceReason why) {
  switch (why) {
    case InPlaceReason::MountPoint: return "it is a mount point";
    case InPlaceReason::StickyFolder: return "it is another user's file in a sticky folder";
    case InPlaceReason::AppendOnlyFolder: return "its folder is append-only";
    case InPlaceReason::NewInAppendOnlyFolder:
      return "its folder is append-only (made there first, it stays empty if the run ends before its header is "
             "written)";
    case InPlaceReason::NoNewNames: return "its folder takes no new files";
    case InPlaceReason::OwnerNotKept: return "its owner or group cannot be given to a new file";
    case InPlaceReason::AttributesNotKept: return "its ACL or attributes cannot be given to a new file";
    case InPlaceReason::AttributesDoNotFit: return "its attributes are too large to carry over";
    case InPlaceReason::AttributesUnreadable: return "its attributes cannot be read";
    case InPlaceReason::MagicLink:
    case InPlaceReason::DanglingLink:
    case InPlaceReason::None: break;
  }
  return nullptr;
}

int OpenReplacing(const char* path, Replacement& r, int& err) {
  AbandonReplacing(r);
  r.Way = WriteWay::Plain;
  r.Why = InPlaceReason::None;
  r.Existed = false;
  r.SyncBeforeRename = false;
  r.Mode = 0;
  r.Carried.Size = 0;
  r.Target[0] = r.Temporary[0] = r.Aside[0] = '\0';
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    int fd = -1;
    const Step step = TryOnce(path, r, fd, err);
    if (step == Step::Done) return fd;
    if (step == Step::Failed) return -1;
  }
  err = EAGAIN;  // the name kept changing under us
  return -1;
}

int SealReplacement(Replacement& r, int& fd) {
  if (r.Way != WriteWay::Unnamed && r.Way != WriteWay::Named) return 0;
  if (const int err = Finalise(r, fd)) return err;
  if (r.Way == WriteWay::Named || LinkUnnamed(r, fd) == 0) return 0;
  // Never linked (no /proc, and AT_EMPTY_PATH refused): the named way.
  if (const int err = CopyToNamed(r, fd)) return err;
  return Finalise(r, fd);
}

int FinishReplacing(Replacement& r) {
  if (!r.Linked) {
    AbandonReplacing(r);
    return 0;
  }
  int err = 0;
  {
    const CleanupSignalsHeld held;
    err = ::renameat(r.Folder, r.Temporary, r.Folder, r.Target) == 0 ? 0 : errno;
    bool superseded = false;
    if (err == EEXIST) {
      // The file system renames nothing over a name: in two steps.
      const SteppedAside aside = RenameSteppingAside(r.Folder, r.Temporary, r.Target);
      err = aside.Err;
      superseded = aside.Superseded;
      std::memcpy(r.Aside, aside.Left, sizeof r.Aside);
    }
    if (err == 0) MarkDelivered(true);
    if (err == 0 && !superseded) {
      r.Linked = false;
      ForgetTemporary();
      r.Temporary[0] = '\0';
    }
  }
  AbandonReplacing(r);
  return err;
}

void AbandonReplacing(Replacement& r) {
  UnlinkTemporary(r);
  CloseIfOpen(r.Folder);
  // A temporary given up is never linked in by a later close.
  if (r.Way == WriteWay::Unnamed || r.Way == WriteWay::Named) r.Way = WriteWay::Plain;
}

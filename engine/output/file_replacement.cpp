#include "engine/output/file_replacement.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <endian.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr const char* PartialMark = ".orvanta-partial-";
constexpr int SuffixLetters = 6;
constexpr int Attempts = 8;  // resolutions tried while the name keeps changing
constexpr int MaxLinks = 40;  // as the kernel's own limit
constexpr const char* AccessAcl = "system.posix_acl_access";
constexpr const char* DefaultAcl = "system.posix_acl_default";

// ---- Signals -------------------------------------------------------------

// The Replacement being written, for the signal handler, and the thread
// that writes it. Both change only while the removal signals are blocked in
// that thread, so the handler sees a name whole or not at all.
std::atomic<Replacement*> Active{nullptr};
std::atomic<pid_t> WriterThread{0};

bool EndsTheProcess(int sig) {
  switch (sig) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT: case SIGBUS:
    case SIGFPE: case SIGUSR1: case SIGSEGV: case SIGUSR2: case SIGPIPE: case SIGALRM: case SIGTERM:
    case SIGSTKFLT: case SIGXCPU: case SIGXFSZ: case SIGVTALRM: case SIGPROF: case SIGIO: case SIGPWR:
    case SIGSYS:
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

void RemovalSignals(sigset_t& set) {
  sigemptyset(&set);
  for (int sig = 1; sig < NSIG; ++sig)
    if (EndsTheProcess(sig)) sigaddset(&set, sig);
}

// Holds back the removal signals in this thread while in scope.
class RemovalSignalsHeld {
 public:
  RemovalSignalsHeld() {
    sigset_t held;
    RemovalSignals(held);
    pthread_sigmask(SIG_BLOCK, &held, &kept_);
  }
  ~RemovalSignalsHeld() { pthread_sigmask(SIG_SETMASK, &kept_, nullptr); }
  RemovalSignalsHeld(const RemovalSignalsHeld&) = delete;
  RemovalSignalsHeld& operator=(const RemovalSignalsHeld&) = delete;

 private:
  sigset_t kept_;
};

// A fault of the thread itself: returning would only repeat it.
bool Synchronous(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE || sig == SIGTRAP || sig == SIGSYS;
}

// Async-signal-safe. Sent to the process and taken by another thread, the
// signal is passed on to the writer, which takes it as soon as its
// temporary's name is settled. The writer (or a thread that faulted, or any
// thread when the writer is gone) removes the temporary, restores the
// default action and raises the signal again; it stays blocked until the
// handler returns and then ends the process as if never caught.
void RemoveTemporaryAndDie(int sig) {
  const int saved = errno;
  const pid_t writer = WriterThread.load();
  if (writer != 0 && !Synchronous(sig) && static_cast<pid_t>(::syscall(SYS_gettid)) != writer &&
      ::syscall(SYS_tgkill, ::getpid(), writer, sig) == 0) {
    errno = saved;
    return;
  }
  if (const Replacement* r = Active.load(); r != nullptr && r->Linked) ::unlinkat(r->Folder, r->Temporary, 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
  errno = saved;
}

// ---- Small helpers -------------------------------------------------------

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool HasCapability(int capability) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[capability / 32].effective >> (capability % 32)) & 1u;
}

// In a sticky folder only the file's owner, the folder's owner or a holder
// of CAP_FOWNER may rename over (or remove) a file.
bool MayRenameOver(const struct stat& folder, const struct stat& file) {
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t me = ::geteuid();
  return me == file.st_uid || me == folder.st_uid || HasCapability(CAP_FOWNER);
}

// A name that is itself a mount (a bind-mounted file) cannot be renamed
// over. Decided by the mount each belongs to; device numbers would call
// every file of an overlay a mount point.
bool IsMountPoint(int folder, const char* name) {
  struct statx file {}, dir {};
  if (::statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file) != 0) return false;
  if ((file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
    return true;
  if ((file.stx_mask & STATX_MNT_ID) == 0 || ::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &dir) != 0 ||
      (dir.stx_mask & STATX_MNT_ID) == 0)
    return false;
  return file.stx_mnt_id != dir.stx_mnt_id;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Six letters or digits from the system's random source; uniqueness is
// settled by the kernel (O_EXCL, linkat's EEXIST).
void RandomSuffix(char (&suffix)[SuffixLetters + 1]) {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[SuffixLetters] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (errno != EINTR) break;  // left as zeros: O_EXCL still decides
  }
  for (int i = 0; i < SuffixLetters; ++i) suffix[i] = Letters[bytes[i] % (sizeof Letters - 1)];
  suffix[SuffixLetters] = '\0';
}

void ProcName(int fd, char (&out)[32]) { std::snprintf(out, sizeof out, "/proc/self/fd/%d", fd); }

// ---- Resolution ----------------------------------------------------------

enum class Found { Regular, Absent, Magic, Other, Changed };

struct Place {
  Found What = Found::Changed;
  bool ViaLink = false;
  int Folder = -1;  // owned by the caller when set
  struct stat Entry {};
};

// Finds the folder and entry that `path` leads to, one link at a time,
// each step relative to the folder before it. The last part's name goes to
// replacement.Target, the folder parts through replacement.Walk.
Place Walk(const char* path, Replacement& r) {
  Place place;
  const char* text = path;
  int at = AT_FDCWD;
  for (int hop = 0; hop <= MaxLinks; ++hop) {
    const std::size_t length = std::strlen(text);
    const char* slash = std::strrchr(text, '/');
    const char* base = slash == nullptr ? text : slash + 1;
    const std::size_t baseLength = length - static_cast<std::size_t>(base - text);
    if (baseLength == 0 || baseLength > MaxNameBytes || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0 ||
        length >= MaxPathBytes)
      break;
    std::memcpy(r.Target, base, baseLength + 1);
    // The folder part, NUL-terminated in Walk (text may be Walk itself).
    if (slash == nullptr) {
      std::memcpy(r.Walk, ".", 2);
    } else if (slash == text) {
      std::memcpy(r.Walk, "/", 2);
    } else {
      const auto folderLength = static_cast<std::size_t>(slash - text);
      std::memmove(r.Walk, text, folderLength);
      r.Walk[folderLength] = '\0';
    }
    const int folder = ::openat(at, r.Walk, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at != AT_FDCWD) ::close(at);
    at = AT_FDCWD;
    if (folder < 0) break;
    struct stat entry {};
    if (::fstatat(folder, r.Target, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        ::close(folder);
        break;
      }
      place.What = Found::Absent;
      place.Folder = folder;
      return place;
    }
    if (!S_ISLNK(entry.st_mode)) {
      place.What = S_ISREG(entry.st_mode) ? Found::Regular : Found::Other;
      place.Folder = folder;
      place.Entry = entry;
      return place;
    }
    place.ViaLink = true;
    // Links in /proc stand for an open file, not a place in a folder.
    struct statfs fs {};
    if (::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC) {
      ::close(folder);
      place.What = Found::Magic;
      return place;
    }
    const ssize_t n = ::readlinkat(folder, r.Target, r.Walk, sizeof r.Walk - 1);
    if (n <= 0) {
      ::close(folder);
      break;
    }
    r.Walk[n] = '\0';
    text = r.Walk;
    at = folder;
  }
  if (at != AT_FDCWD) ::close(at);
  place.What = Found::Changed;
  return place;
}

// ---- Attributes carried over --------------------------------------------

bool Carried(const char* name) { return std::strncmp(name, "user.", 5) == 0 || std::strcmp(name, AccessAcl) == 0; }

bool AddCarried(Replacement& r, const char* name, const void* value, std::uint32_t size) {
  const std::size_t nameSize = std::strlen(name) + 1;
  if (r.CarriedSize + nameSize + sizeof size + size > sizeof r.Carried) return false;
  char* at = r.Carried + r.CarriedSize;
  std::memcpy(at, name, nameSize);
  std::memcpy(at + nameSize, &size, sizeof size);
  std::memcpy(at + nameSize + sizeof size, value, size);
  r.CarriedSize += nameSize + sizeof size + size;
  return true;
}

// Reads the old file's ACL and user attributes into the Replacement: false
// when they cannot be read or do not fit, and so cannot be carried over.
// Names are listed into Walk, values read straight into Carried.
bool CollectAttributes(int file, Replacement& r) {
  r.CarriedSize = 0;
  const ssize_t listed = ::flistxattr(file, r.Walk, sizeof r.Walk);
  if (listed < 0) return errno == ENOTSUP;  // a filesystem without attributes has none to keep
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(r.Walk + at)) + 1) {
    const char* name = r.Walk + at;
    if (!Carried(name)) continue;
    const std::size_t nameSize = std::strlen(name) + 1;
    const std::size_t head = r.CarriedSize + nameSize + sizeof(std::uint32_t);
    if (head > sizeof r.Carried) return false;
    const ssize_t size = ::fgetxattr(file, name, r.Carried + head, sizeof r.Carried - head);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    std::memmove(r.Carried + r.CarriedSize, name, nameSize);
    const auto value = static_cast<std::uint32_t>(size);
    std::memcpy(r.Carried + r.CarriedSize + nameSize, &value, sizeof value);
    r.CarriedSize = head + value;
  }
  return true;
}

// Gives `fd` every carried attribute; 0 or the errno.
int ApplyAttributes(const Replacement& r, int fd) {
  for (std::size_t at = 0; at < r.CarriedSize;) {
    const char* name = r.Carried + at;
    const std::size_t nameSize = std::strlen(name) + 1;
    std::uint32_t size = 0;
    std::memcpy(&size, r.Carried + at + nameSize, sizeof size);
    if (::fsetxattr(fd, name, r.Carried + at + nameSize + sizeof size, size, 0) != 0) return errno;
    at += nameSize + sizeof size + size;
  }
  return 0;
}

bool CarriesAcl(const Replacement& r) {
  for (std::size_t at = 0; at < r.CarriedSize;) {
    const char* name = r.Carried + at;
    if (std::strcmp(name, AccessAcl) == 0) return true;
    const std::size_t nameSize = std::strlen(name) + 1;
    std::uint32_t size = 0;
    std::memcpy(&size, r.Carried + at + nameSize, sizeof size);
    at += nameSize + sizeof size + size;
  }
  return false;
}

// The kernel's stored form of a POSIX ACL: a version, then entries.
struct AclEntry {
  std::uint16_t Tag;
  std::uint16_t Perm;
  std::uint32_t Id;
};
constexpr std::uint16_t AclUserObj = 0x01, AclGroupObj = 0x04, AclMask = 0x10, AclOther = 0x20;

// What the kernel gives a new file made with mode 0666 in a folder: the
// folder's default ACL, cut by that mode, or 0666 less the umask. Sets
// r.Mode, and the access ACL among the carried attributes when the result
// needs more than the mode bits.
void NewFileAccess(int folder, Replacement& r) {
  r.Mode = 0666 & ~CurrentUmask();
  r.CarriedSize = 0;
  char self[32];
  ProcName(folder, self);
  const ssize_t size = ::getxattr(self, DefaultAcl, r.Walk, sizeof r.Walk);
  if (size < 4 || (size - 4) % static_cast<ssize_t>(sizeof(AclEntry)) != 0) return;
  const std::size_t count = static_cast<std::size_t>(size - 4) / sizeof(AclEntry);
  mode_t mode = 0;
  std::size_t group = count, mask = count;
  for (std::size_t i = 0; i < count; ++i) {
    AclEntry e{};
    std::memcpy(&e, r.Walk + 4 + i * sizeof e, sizeof e);
    const std::uint16_t tag = le16toh(e.Tag);
    const auto perm = static_cast<std::uint16_t>(le16toh(e.Perm) & 06);
    if (tag == AclUserObj) mode |= static_cast<mode_t>(perm) << 6;
    if (tag == AclOther) mode |= perm;
    if (tag == AclUserObj || tag == AclOther) e.Perm = htole16(perm);
    if (tag == AclGroupObj) group = i;
    if (tag == AclMask) mask = i;
    std::memcpy(r.Walk + 4 + i * sizeof e, &e, sizeof e);
  }
  // The mask, or without one the owning group, takes the group's part.
  const std::size_t groupClass = mask < count ? mask : group;
  if (groupClass == count) return;
  AclEntry e{};
  std::memcpy(&e, r.Walk + 4 + groupClass * sizeof e, sizeof e);
  const auto groupPerm = static_cast<std::uint16_t>(le16toh(e.Perm) & 06);
  e.Perm = htole16(groupPerm);
  std::memcpy(r.Walk + 4 + groupClass * sizeof e, &e, sizeof e);
  r.Mode = mode | (static_cast<mode_t>(groupPerm) << 3);
  if (count > 3) AddCarried(r, AccessAcl, r.Walk, static_cast<std::uint32_t>(size));
}

// ---- Temporaries ---------------------------------------------------------

// Tries `make(name)` under fresh random temporary names beside the target
// until one is free; the name that took is recorded, with the removal
// signals held, as the temporary to remove. 0 or the errno.
template <class Make>
int UnderRandomName(Replacement& r, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[SuffixLetters + 1];
    RandomSuffix(suffix);
    char name[MaxNameBytes + 1];
    TemporaryNameOf(r.Target, suffix, name);
    const RemovalSignalsHeld held;
    if (make(name)) {
      std::memcpy(r.Temporary, name, sizeof name);
      r.Linked = true;
      Active.store(&r);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Creates a named temporary beside the target, open to its owner alone.
int CreateNamed(Replacement& r, int& err) {
  int fd = -1;
  err = UnderRandomName(r, [&](const char* name) {
    fd = ::openat(r.Folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    r.Way = WriteWay::Named;
    return true;
  });
  return err == 0 ? fd : -1;
}

// An unnamed temporary in the target's folder, made with `mode` as any
// file is (the umask or the default ACL apply); -1 with err where the
// filesystem has none (EOPNOTSUPP, or EISDIR from a kernel without them).
int CreateUnnamed(Replacement& r, mode_t mode, int& err) {
  if (r.NamedOnly) {
    err = EOPNOTSUPP;
    return -1;
  }
  open_how how{};
  how.flags = O_TMPFILE | O_WRONLY | O_CLOEXEC;
  how.mode = mode;
  long fd = ::syscall(SYS_openat2, r.Folder, ".", &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) fd = ::openat(r.Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  r.Way = WriteWay::Unnamed;
  return static_cast<int>(fd);
}

bool NoUnnamedTemporaries(int err) { return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS; }

// Creates the temporary: unnamed where possible, else named.
int CreateTemporary(Replacement& r, mode_t unnamedMode, int& err) {
  const int fd = CreateUnnamed(r, unnamedMode, err);
  if (fd >= 0 || !NoUnnamedTemporaries(err)) return fd;
  return CreateNamed(r, err);
}

// Removes the temporary's name, if it has one, with the removal signals
// held so that their handler never sees it half forgotten.
void UnlinkTemporary(Replacement& r) {
  if (r.Linked) {
    const RemovalSignalsHeld held;
    ::unlinkat(r.Folder, r.Temporary, 0);
    r.Linked = false;
    Active.store(nullptr);
  }
  r.Temporary[0] = '\0';
}

// Drops a temporary that was made but not written.
void DropTemporary(Replacement& r, int& fd) {
  CloseIfOpen(fd);
  UnlinkTemporary(r);
  r.CarriedSize = 0;
}

// ---- The ways of writing --------------------------------------------------

enum class Step { Done, Failed, Again };

// The file itself, truncated now as a plain writer's open would have;
// only after every check.
Step WriteInPlace(Replacement& r, int fd, int& out, int& err) {
  CloseIfOpen(r.Folder);
  r.Way = WriteWay::InPlace;
  r.Existed = false;
  if (::ftruncate(fd, 0) != 0) {
    err = errno;
    ::close(fd);
    return Step::Failed;
  }
  out = fd;
  return Step::Done;
}

// What a plain writer opens: devices, FIFOs, terminals, sockets, and a
// magic link's file. No O_TRUNC: a regular file found here is truncated
// only once it is known to be the one resolved.
Step OpenPlainly(const char* path, Replacement& r, bool mayBeRegular, int& out, int& err) {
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
  if (!mayBeRegular && st.st_size > 0) {  // a file appeared meanwhile
    ::close(fd);
    return Step::Again;
  }
  return WriteInPlace(r, fd, out, err);
}

// A regular file that the kernel found under the name, as `target`, and the
// walk found in place.Folder under r.Target.
Step ReplaceExisting(const struct stat& target, Replacement& r, int& out, int& err) {
  // A plain writer's open decides whether the file may be written at all
  // (permissions, fs.protected_regular).
  int fd = ::openat(r.Folder, r.Target, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat now {}, dir {};
  if (fd < 0) {
    err = errno;
    return err == ELOOP ? Step::Again : Step::Failed;
  }
  if (::fstat(fd, &now) != 0 || ::fstat(r.Folder, &dir) != 0) {
    err = errno;
    ::close(fd);
    return Step::Failed;
  }
  if (!SameFile(now, target)) {  // renamed over meanwhile
    ::close(fd);
    return Step::Again;
  }
  if (IsMountPoint(r.Folder, r.Target) || !MayRenameOver(dir, now)) return WriteInPlace(r, fd, out, err);
  if (!CollectAttributes(fd, r)) return WriteInPlace(r, fd, out, err);

  int temporary = CreateTemporary(r, 0600, err);
  if (temporary < 0) {
    // A folder that takes no new names, but holds a writable file.
    if (err == EACCES || err == EPERM || err == EROFS) return WriteInPlace(r, fd, out, err);
    ::close(fd);
    return Step::Failed;
  }
  // What cannot be kept is found out now, before a byte is written: the
  // owner and group, the ACL and attributes. The temporary is then closed
  // to others again (mode 0600, empty ACL mask) until it is complete.
  bool kept = ::fchown(temporary, now.st_uid, now.st_gid) == 0;
  if (kept && !CarriesAcl(r)) {
    // An ACL the folder's default gave the temporary is not the old file's.
    kept = ::fremovexattr(temporary, AccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
  }
  kept = kept && ApplyAttributes(r, temporary) == 0 && ::fchmod(temporary, 0600) == 0;
  if (!kept) {
    DropTemporary(r, temporary);
    return WriteInPlace(r, fd, out, err);
  }
  ::close(fd);
  r.Existed = true;
  r.Mode = now.st_mode & 07777;
  out = temporary;
  return Step::Done;
}

Step ReplaceAbsent(Replacement& r, int& out, int& err) {
  // Unnamed, the kernel gives the file what any new file gets.
  const int unnamed = CreateUnnamed(r, 0666, err);
  if (unnamed >= 0) {
    r.CarriedSize = 0;
    out = unnamed;
    return Step::Done;
  }
  if (!NoUnnamedTemporaries(err)) return Step::Failed;
  NewFileAccess(r.Folder, r);
  const int named = CreateNamed(r, err);
  if (named < 0) return Step::Failed;
  out = named;
  return Step::Done;
}

// The kernel's own resolution of the whole name, with its rules for links.
int Resolve(const char* path) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  return ::open(path, O_PATH | O_CLOEXEC);  // a kernel without openat2
}

Step TryOnce(const char* path, Replacement& r, int& out, int& err) {
  const int target = Resolve(path);
  struct stat file {};
  if (target >= 0 && ::fstat(target, &file) != 0) file.st_mode = 0;
  const int resolved = target >= 0 ? 0 : errno;
  if (target >= 0) ::close(target);
  if (resolved != 0 && resolved != ENOENT) {
    err = resolved;
    return Step::Failed;
  }
  if (resolved == 0 && !S_ISREG(file.st_mode)) return OpenPlainly(path, r, false, out, err);

  Place place = Walk(path, r);
  r.Folder = place.Folder;
  Step step = Step::Again;
  if (place.What == Found::Magic && resolved == 0) {
    step = OpenPlainly(path, r, true, out, err);
  } else if (place.What == Found::Regular && resolved == 0 && SameFile(place.Entry, file)) {
    step = ReplaceExisting(file, r, out, err);
  } else if (place.What == Found::Changed && resolved == ENOENT) {
    // No place to put a temporary ("", "missing/x", "name/"): the kernel
    // says why, as for any writer.
    step = OpenPlainly(path, r, false, out, err);
  } else if (place.What == Found::Absent && resolved == ENOENT) {
    // Through a dangling link the kernel makes the file (or refuses to, as
    // for any writer), and it is written in place.
    step = place.ViaLink ? OpenPlainly(path, r, false, out, err) : ReplaceAbsent(r, out, err);
  }
  if (step != Step::Done) CloseIfOpen(r.Folder);
  if (step == Step::Done && r.Way != WriteWay::Unnamed && r.Way != WriteWay::Named) CloseIfOpen(r.Folder);
  return step;
}

}  // namespace

void TemporaryNameOf(const char* base, const char* suffix, char* out) {
  const std::size_t room = MaxNameBytes - 1 - std::strlen(PartialMark) - std::strlen(suffix);
  std::size_t cut = std::strlen(base);
  if (cut > room) {
    cut = room;
    // Back up over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  }
  out[0] = '.';
  std::memcpy(out + 1, base, cut);
  std::snprintf(out + 1 + cut, MaxNameBytes - cut, "%s%s", PartialMark, suffix);
}

int OpenReplacing(const char* path, Replacement& r, int& err) {
  AbandonReplacing(r);
  r.Way = WriteWay::Plain;
  r.Existed = false;
  r.Mode = 0;
  r.CarriedSize = 0;
  r.Target[0] = r.Temporary[0] = '\0';
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    int fd = -1;
    const Step step = TryOnce(path, r, fd, err);
    if (step == Step::Done) return fd;
    if (step == Step::Failed) return -1;
  }
  err = EAGAIN;  // the name kept changing under us
  return -1;
}

int SealReplacement(Replacement& r, int fd) {
  if (r.Way != WriteWay::Unnamed && r.Way != WriteWay::Named) return 0;
  if (r.Way == WriteWay::Named || r.Existed) {
    // The ACL first: setting it sets the mode's group bits from its mask;
    // the mode then sets owner, mask and others exactly.
    if (const int err = ApplyAttributes(r, fd)) return err;
    if (::fchmod(fd, r.Mode) != 0) return errno;
  }
  if (r.Way == WriteWay::Named) return 0;
  // Linked in under a random name only now that it is complete.
  char self[32];
  ProcName(fd, self);
  return UnderRandomName(r, [&](const char* name) {
    int linked = ::linkat(fd, "", r.Folder, name, AT_EMPTY_PATH);
    if (linked != 0 && (errno == ENOENT || errno == EPERM))  // AT_EMPTY_PATH needs a capability
      linked = ::linkat(AT_FDCWD, self, r.Folder, name, AT_SYMLINK_FOLLOW);
    return linked == 0;
  });
}

int FinishReplacing(Replacement& r) {
  if (!r.Linked) {
    AbandonReplacing(r);
    return 0;
  }
  int err = 0;
  {
    const RemovalSignalsHeld held;
    if (::renameat(r.Folder, r.Temporary, r.Folder, r.Target) == 0) {
      r.Linked = false;
      r.Temporary[0] = '\0';
      Active.store(nullptr);
    } else {
      err = errno;
    }
  }
  AbandonReplacing(r);
  return err;
}

void AbandonReplacing(Replacement& r) {
  UnlinkTemporary(r);
  CloseIfOpen(r.Folder);
}

void RemoveTemporaryOnSignals() {
  WriterThread.store(static_cast<pid_t>(::syscall(SYS_gettid)));
  sigset_t all;
  RemovalSignals(all);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!EndsTheProcess(sig)) continue;
    struct sigaction kept {};
    // A signal the parent left ignored stays ignored, and a handler that is
    // already there (a sanitizer's) stays.
    if (::sigaction(sig, nullptr, &kept) != 0 || (kept.sa_flags & SA_SIGINFO) != 0 || kept.sa_handler != SIG_DFL)
      continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    action.sa_mask = all;
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
  }
}

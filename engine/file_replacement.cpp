#include "engine/file_replacement.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr const char* PartialMark = ".orvanta-partial-";
constexpr int SuffixLetters = 6;
constexpr int RemovalSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary being written, for the signal handler. It is only changed
// while those signals are blocked in the thread that writes, so the handler
// sees it whole or not at all.
volatile std::sig_atomic_t PreparedFolder = -1;
char PreparedName[MaxNameBytes + 1];
// The thread that writes. A toolkit's threads do not block the signals, so
// one of them may take a signal while the writer holds it back.
volatile pid_t WriterThread = 0;

// Holds back the removal signals while in scope, so that a temporary's name
// and the handler's copy of it change together.
class RemovalSignalsHeld {
 public:
  RemovalSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int sig : RemovalSignals) sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &kept_);
  }
  ~RemovalSignalsHeld() { sigprocmask(SIG_SETMASK, &kept_, nullptr); }
  RemovalSignalsHeld(const RemovalSignalsHeld&) = delete;
  RemovalSignalsHeld& operator=(const RemovalSignalsHeld&) = delete;

 private:
  sigset_t kept_;
};

// Async-signal-safe. Taken by another thread, the signal is passed on to
// the writer, which takes it as soon as its temporary's name is settled.
// The writer removes the temporary with one unlinkat of the prepared name,
// restores the default action and raises the signal again; it stays blocked
// until the handler returns, and then ends the process as if never caught.
void RemoveTemporaryAndDie(int sig) {
  const pid_t writer = WriterThread;
  if (writer != 0 && ::syscall(SYS_gettid) != writer) {
    ::syscall(SYS_tgkill, ::getpid(), writer, sig);
    return;
  }
  const int folder = PreparedFolder;
  if (folder >= 0) ::unlinkat(folder, PreparedName, 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  ::raise(sig);
}

// The folder part of a path (without its last slash; "." for a bare name)
// and the name after the last slash ("" when the path ends in one).
struct NameParts {
  char Folder[PATH_MAX];
  const char* Base;
};

bool Split(const char* path, NameParts& parts, int& err) {
  const std::size_t length = std::strlen(path);
  if (length >= sizeof parts.Folder) {
    err = ENAMETOOLONG;
    return false;
  }
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(parts.Folder, ".");
    parts.Base = path;
  } else {
    const std::size_t folder = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    std::memcpy(parts.Folder, path, folder);
    parts.Folder[folder] = '\0';
    parts.Base = slash + 1;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file the name leads to, resolved by the kernel under its own rules for
// links, but refusing magic links (/dev/stdout, /proc/self/fd/N): those are
// an open file, not a place in a folder. ELOOP then; -1 with errno set.
int ResolveName(const char* path) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  // A kernel or filter without openat2.
  return ::open(path, O_PATH | O_CLOEXEC);
}

// What a plain writer does: open, creating or truncating, through whatever
// the name leads to.
int OpenPlainly(const char* path, int& err) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) err = errno;
  return fd;
}

int OpenFolder(const char* name) { return ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC); }

// The folder and the name in it under which `file` (opened as `target`)
// lives: first the name's own folder, and when the name is a link, the
// place the kernel found it at. Checked against the file itself, so a name
// swapped meanwhile is never taken for it.
bool FindEntry(const char* path, int target, const struct stat& file, int& folder, char (&base)[MaxNameBytes + 1]) {
  static NameParts parts;  // large; one run at a time
  static char real[PATH_MAX];
  int err = 0;
  if (!Split(path, parts, err)) return false;
  for (int round = 0; round < 2; ++round) {
    folder = OpenFolder(parts.Folder);
    struct stat entry;
    const std::size_t baseLength = std::strlen(parts.Base);
    if (folder >= 0 && baseLength > 0 && baseLength <= MaxNameBytes &&
        ::fstatat(folder, parts.Base, &entry, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(entry, file)) {
      std::memcpy(base, parts.Base, baseLength + 1);
      return true;
    }
    if (folder >= 0) ::close(folder);
    folder = -1;
    if (round == 1) break;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", target);
    const ssize_t n = ::readlink(self, real, sizeof real - 1);
    if (n <= 0 || real[0] != '/') break;
    real[n] = '\0';
    if (!Split(real, parts, err)) break;
  }
  return false;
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

// A name that is itself a mount (a bind-mounted file) cannot be renamed over.
bool IsMountPoint(int fd, const struct stat& file, const struct stat& folder) {
  if (file.st_dev != folder.st_dev) return true;
  struct statx sx;
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) != 0) return false;
  return (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Six letters or digits, different at every call and in every process.
void RandomSuffix(char (&suffix)[SuffixLetters + 1]) {
  static std::uint64_t seed = 0;
  if (seed == 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    seed = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^ 0x9E3779B97F4A7C15u;
  }
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < SuffixLetters; ++i) {
    // xorshift64: cheap, and uniqueness is settled by O_EXCL anyway
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    suffix[i] = letters[seed % (sizeof letters - 1)];
  }
  suffix[SuffixLetters] = '\0';
}

// ".BASE.orvanta-partial-SUFFIX", BASE cut at a character boundary so that
// the whole stays within one component's limit.
void TemporaryNameOf(const char* base, const char* suffix, char (&name)[MaxNameBytes + 1]) {
  const std::size_t room = MaxNameBytes - 1 - std::strlen(PartialMark) - std::strlen(suffix);
  std::size_t cut = std::strlen(base);
  if (cut > room) {
    cut = room;
    // Back up over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
  }
  name[0] = '.';
  std::memcpy(name + 1, base, cut);
  std::snprintf(name + 1 + cut, sizeof name - 1 - cut, "%s%s", PartialMark, suffix);
}

// Creates the temporary beside `base` in `folder`, readable by nobody else
// until it is complete; on success the replacement owns the folder.
int CreateTemporary(int folder, const char* base, Replacement& replacement, int& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[SuffixLetters + 1];
    RandomSuffix(suffix);
    char name[MaxNameBytes + 1];
    TemporaryNameOf(base, suffix, name);
    const RemovalSignalsHeld held;
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      replacement.Folder = folder;
      std::snprintf(replacement.Target, sizeof replacement.Target, "%s", base);
      std::memcpy(replacement.Temporary, name, sizeof name);
      std::memcpy(PreparedName, name, sizeof name);
      PreparedFolder = folder;
      return fd;
    }
    if (errno != EEXIST) {
      err = errno;
      return -1;
    }
  }
  err = EEXIST;
  return -1;
}

// Writing in place: truncated now, as a plain writer's open would have.
int InPlace(int fd, int folder, int& err) {
  if (folder >= 0) ::close(folder);
  if (::ftruncate(fd, 0) != 0) {
    err = errno;
    ::close(fd);
    return -1;
  }
  return fd;
}

// No file under the name yet.
int OpenNew(const char* path, Replacement& replacement, int& err) {
  static NameParts parts;  // large; one run at a time
  if (!Split(path, parts, err)) return -1;
  const std::string_view base = parts.Base;
  if (base.empty() || base == "." || base == "..") return OpenPlainly(path, err);
  if (base.size() > MaxNameBytes) {
    err = ENAMETOOLONG;
    return -1;
  }
  const int folder = OpenFolder(parts.Folder);
  if (folder < 0) {
    err = errno;
    return -1;
  }
  struct stat entry;
  if (::fstatat(folder, parts.Base, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
    // A dangling link (or a name made meanwhile): the kernel follows it, or
    // refuses to, as for any writer, and the file it makes is written in place.
    ::close(folder);
    return OpenPlainly(path, err);
  }
  const int fd = CreateTemporary(folder, parts.Base, replacement, err);
  if (fd < 0) {
    ::close(folder);
    return -1;
  }
  replacement.Mode = 0666 & ~CurrentUmask();
  return fd;
}

// A regular file that the kernel found under the name, as `target`.
int OpenExisting(const char* path, int target, const struct stat& file, Replacement& replacement, int& err) {
  int folder = -1;
  char base[MaxNameBytes + 1];
  if (!FindEntry(path, target, file, folder, base)) {
    // No folder holds it by a name we can reach: write that very file.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", target);
    const int fd = ::open(self, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return OpenPlainly(path, err);
    return InPlace(fd, -1, err);
  }
  // A plain writer's open decides whether the file may be written at all.
  const int fd = ::openat(folder, base, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  struct stat now, dir;
  if (fd < 0 || ::fstat(fd, &now) != 0 || ::fstat(folder, &dir) != 0) {
    err = errno;
    if (fd >= 0) ::close(fd);
    ::close(folder);
    return -1;
  }
  if (!S_ISREG(now.st_mode)) {  // swapped for something else meanwhile
    ::close(folder);
    return fd;
  }
  if (IsMountPoint(fd, now, dir) || !MayRenameOver(dir, now)) return InPlace(fd, folder, err);
  const int temporary = CreateTemporary(folder, base, replacement, err);
  if (temporary < 0) {
    // A folder that takes no new names, but holds a writable file.
    if (err == EACCES || err == EPERM || err == EROFS) return InPlace(fd, folder, err);
    ::close(fd);
    ::close(folder);
    return -1;
  }
  ::close(fd);
  replacement.Existed = true;
  replacement.Owner = now.st_uid;
  replacement.Group = now.st_gid;
  replacement.Mode = now.st_mode & 07777;
  return temporary;
}

void CloseFolder(Replacement& replacement) {
  if (replacement.Folder >= 0) ::close(replacement.Folder);
  replacement.Folder = -1;
}

}  // namespace

std::string TemporaryNameFor(const std::string& target, const char* suffix) {
  const auto slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  char name[MaxNameBytes + 1];
  TemporaryNameOf(target.c_str() + folder.size(), suffix, name);
  return folder + name;
}

int OpenReplacing(const char* path, Replacement& replacement, int& err) {
  AbandonReplacing(replacement);
  replacement = Replacement{};
  const int target = ResolveName(path);
  if (target < 0) {
    if (errno == ELOOP) return OpenPlainly(path, err);  // a magic link, or a loop the open reports
    if (errno != ENOENT) {
      err = errno;
      return -1;
    }
    return OpenNew(path, replacement, err);
  }
  struct stat file;
  if (::fstat(target, &file) != 0 || !S_ISREG(file.st_mode)) {
    ::close(target);
    return OpenPlainly(path, err);
  }
  const int fd = OpenExisting(path, target, file, replacement, err);
  ::close(target);
  return fd;
}

int SealReplacement(Replacement& replacement, int fd) {
  if (replacement.Temporary[0] == '\0') return 0;
  if (replacement.Existed) {
    // Best effort: only root may keep another owner, and only a member the
    // group; the file is written all the same when they cannot be kept.
    if (::fchown(fd, replacement.Owner, replacement.Group) != 0)
      static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), replacement.Group));
  }
  return ::fchmod(fd, replacement.Mode) == 0 ? 0 : errno;
}

int FinishReplacing(Replacement& replacement) {
  if (replacement.Temporary[0] == '\0') {
    CloseFolder(replacement);
    return 0;
  }
  int err = 0;
  {
    const RemovalSignalsHeld held;
    if (::renameat(replacement.Folder, replacement.Temporary, replacement.Folder, replacement.Target) == 0) {
      PreparedFolder = -1;
      replacement.Temporary[0] = '\0';
    } else {
      err = errno;
    }
  }
  AbandonReplacing(replacement);
  return err;
}

void AbandonReplacing(Replacement& replacement) {
  if (replacement.Temporary[0] != '\0') {
    const RemovalSignalsHeld held;
    ::unlinkat(replacement.Folder, replacement.Temporary, 0);
    PreparedFolder = -1;
    replacement.Temporary[0] = '\0';
  }
  CloseFolder(replacement);
}

void RemoveTemporaryOnSignals() {
  WriterThread = static_cast<pid_t>(::syscall(SYS_gettid));
  for (const int sig : RemovalSignals) {
    struct sigaction kept {};
    if (::sigaction(sig, nullptr, &kept) != 0 || kept.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndDie;
    sigemptyset(&action.sa_mask);
    for (const int other : RemovalSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(sig, &action, nullptr);
  }
}

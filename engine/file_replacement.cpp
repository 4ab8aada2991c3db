#include "engine/file_replacement.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxLinks = 40;            // the system's own limit on a chain of links
constexpr std::size_t MaxNameBytes = 255;  // one component of a path
constexpr const char* PartialMark = ".orvanta-partial-";
constexpr int SuffixLetters = 6;

// The folder part of a path, with its trailing slash: "" for a bare name.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows symbolic links to the name the data lives under. A dangling link
// yields the name it points to, which creating the file then makes real.
bool FinalTarget(std::string path, std::string& target, int& err) {
  for (int i = 0; i < MaxLinks; ++i) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = path;
      return true;
    }
    std::string link(static_cast<std::size_t>(st.st_size) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
      if (n < 0) {
        err = errno;
        return false;
      }
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(2 * link.size());  // the link changed or reports no size
    }
    path = !link.empty() && link.front() == '/' ? link : FolderOf(path) + link;
  }
  err = ELOOP;
  return false;
}

int OpenInPlace(const char* path, int& err) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) err = errno;
  return fd;
}

// Six letters or digits, different at every call and in every process.
std::string RandomSuffix() {
  static std::uint64_t seed = 0;
  if (seed == 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    seed = (static_cast<std::uint64_t>(now.tv_nsec) << 20) ^ static_cast<std::uint64_t>(now.tv_sec) ^
           (static_cast<std::uint64_t>(::getpid()) << 40) ^ 0x9E3779B97F4A7C15u;
  }
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < SuffixLetters; ++i) {
    // xorshift64: cheap, and uniqueness is settled by O_EXCL anyway
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    suffix += letters[seed % (sizeof letters - 1)];
  }
  return suffix;
}

int CreateTemporary(const std::string& target, std::string& temporary, int& err) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryNameFor(target, RandomSuffix().c_str());
    // 0666 so that the umask decides, as for any newly created file.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary = name;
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

}  // namespace

std::string TemporaryNameFor(const std::string& target, const char* suffix) {
  const std::string folder = FolderOf(target);
  std::string base = target.substr(folder.size());
  const std::size_t room = MaxNameBytes - 1 - std::char_traits<char>::length(PartialMark) -
                           std::char_traits<char>::length(suffix);
  if (base.size() > room) {
    std::size_t cut = room;
    // Back up over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return folder + "." + base + PartialMark + suffix;
}

int OpenReplacing(const char* path, Replacement& replacement, int& err) {
  replacement = Replacement{};
  std::string target;
  if (!FinalTarget(path, target, err)) return -1;
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    err = errno;
    return -1;
  }
  // No file name at all ("" or "folder/"): the system's own answer.
  const bool named = !target.empty() && target.back() != '/';
  if (!named || (exists && !S_ISREG(st.st_mode))) return OpenInPlace(path, err);
  // A file that may not be written is not replaced behind its back either.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    err = errno;
    return -1;
  }

  std::string temporary;
  const int fd = CreateTemporary(target, temporary, err);
  if (fd < 0) {
    if (exists && (err == EACCES || err == EPERM)) return OpenInPlace(path, err);
    return -1;
  }
  if (exists) {
    // Best effort: only root may keep another owner, and only a member the
    // group; the file is written all the same when they cannot be kept.
    const bool ownerKept =
        ::fchown(fd, st.st_uid, st.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
    const bool modeKept = ::fchmod(fd, st.st_mode & 07777) == 0;
    static_cast<void>(ownerKept);
    static_cast<void>(modeKept);
  }
  replacement.Target = target;
  replacement.Temporary = temporary;
  return fd;
}

int FinishReplacing(Replacement& replacement) {
  if (replacement.Temporary.empty()) return 0;
  if (::rename(replacement.Temporary.c_str(), replacement.Target.c_str()) != 0) {
    const int err = errno;
    AbandonReplacing(replacement);
    return err;
  }
  replacement.Temporary.clear();
  return 0;
}

void AbandonReplacing(Replacement& replacement) {
  if (!replacement.Temporary.empty()) ::unlink(replacement.Temporary.c_str());
  replacement.Temporary.clear();
}

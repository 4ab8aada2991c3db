// Output bound to a name: the name holds the old file or the whole new
// one, never a part, through an unnamed temporary where the filesystem has
// them and a named one elsewhere (the test library's refusal of O_TMPFILE
// stands for such a filesystem).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/output/file_service.h"
#include "tests/support/io_faults.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An extended attribute's bytes, or "" when there is none.
std::string Attribute(const fs::path& p, const char* name) {
  char value[4096];
  const ssize_t n = ::getxattr(p.c_str(), name, value, sizeof value);
  return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

constexpr bool Ways[] = {false, true};  // unnamed, named temporary
const char* WayName(bool named) { return named ? "named temporary" : "unnamed temporary"; }

class PathOutput : public InScratchFolder {
 protected:
  void TearDown() override { DisarmIoFaults(); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  static void UseNamed(bool named) {
    IoFaults seam;
    seam.NoUnnamedTemporaries = named;
    ArmIoFaults(seam);
  }

  // Creates, writes `text` in two writes and closes; the code of the first
  // failure, or 0.
  static std::uint16_t WriteWhole(const std::string& path, const std::string& text) {
    OutputFile file;
    BindOutput(file, path.c_str());
    CreateOutput(file, 1);
    if (const std::uint16_t code = IoResult()) return code;
    std::uint16_t written = 0;
    const std::size_t half = text.size() / 2;
    WriteOutput(file, text.data(), static_cast<std::uint16_t>(half), written);
    if (const std::uint16_t code = IoResult()) return code;
    WriteOutput(file, text.data() + half, static_cast<std::uint16_t>(text.size() - half), written);
    if (const std::uint16_t code = IoResult()) return code;
    CloseOutput(file);
    return IoResult();
  }

  const fs::path Dir = Scratch.Path();
};

TEST_F(PathOutput, ReplacesOnlyOnceClosed) {
  for (const bool named : Ways) {
    const fs::path target = Dir / "a.wav";
    { std::ofstream(target) << "old"; }
    UseNamed(named);
    OutputFile file;
    BindOutput(file, target.c_str());
    CreateOutput(file, 1);
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(file.Pending.Way, named ? WriteWay::Named : WriteWay::Unnamed);
    std::uint16_t written = 0;
    WriteOutput(file, "new data", 8, written);
    ASSERT_EQ(IoResult(), 0);
    // While the run goes on, the name still holds the old file; a named
    // temporary beside it says what it is, an unnamed one is not seen.
    EXPECT_EQ(Read(target), "old");
    const std::vector<std::string> during = Names();
    if (named) {
      ASSERT_EQ(during.size(), 2u);
      EXPECT_EQ(during[0].rfind(".a.wav.orvanta-partial-", 0), 0u) << during[0];
      EXPECT_EQ(during[0].size(), std::string(".a.wav.orvanta-partial-").size() + 6);
    } else {
      EXPECT_EQ(during, std::vector<std::string>{"a.wav"});
    }
    CloseOutput(file);
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(Read(target), "new data");
    EXPECT_EQ(Names(), std::vector<std::string>{"a.wav"});
    fs::remove(target);
  }
}

TEST_F(PathOutput, FailureKeepsTheOldFileAndRemovesTheTemporary) {
  const struct {
    const char* what;
    IoFaults fault;
  } cases[] = {
      {"write error", {2, ENOSPC}},
      {"file-size limit", {1, EFBIG}},
      {"short write", {2, 0, true}},
      {"close error", {0, 0, false, EIO}},
  };
  for (const bool named : Ways) {
    for (const auto& c : cases) {
      for (const bool existed : {true, false}) {
        const fs::path target = Dir / "keep.wav";
        fs::remove(target);
        if (existed) std::ofstream(target) << "previous";
        IoFaults fault = c.fault;
        fault.NoUnnamedTemporaries = named;
        ArmIoFaults(fault);
        EXPECT_EQ(WriteWhole(target, "0123456789"), 101) << c.what << ", " << WayName(named);
        if (existed) {
          EXPECT_EQ(Read(target), "previous") << c.what;
          EXPECT_EQ(Names(), std::vector<std::string>{"keep.wav"}) << c.what;
        } else {
          EXPECT_TRUE(Names().empty()) << c.what;
        }
      }
    }
  }
}

// The replacement keeps the old file's mode and user attributes; a new file
// gets what any writer's new file gets, with the umask or under the
// folder's default ACL, whichever way it is written.
TEST_F(PathOutput, KeepsModeAndAttributesAndNewFilesGetAWritersAccess) {
  for (const bool named : Ways) {
    UseNamed(named);
    const fs::path old = Dir / "old.wav";
    { std::ofstream(old) << "x"; }
    ::chmod(old.c_str(), 0640);
    ASSERT_EQ(::setxattr(old.c_str(), "user.origin", "kept", 4, 0), 0);
    ASSERT_EQ(WriteWhole(old, "replaced"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << WayName(named);
    EXPECT_EQ(Attribute(old, "user.origin"), "kept") << WayName(named);
    EXPECT_EQ(Read(old), "replaced");

    // What a plain writer's new file gets, beside ours.
    for (const bool defaultAcl : {false, true}) {
      const fs::path folder = Dir / (defaultAcl ? "acl" : "plain");
      fs::create_directories(folder);
      if (defaultAcl) {
        // user::rwx user:65534:rw- group::r-x mask::rwx other::r-x
        const unsigned char acl[] = {2, 0, 0, 0, 1, 0, 7, 0, 0xff, 0xff, 0xff, 0xff, 2, 0, 6, 0, 0xfe, 0xff, 0, 0,
                                     4, 0, 5, 0, 0xff, 0xff, 0xff, 0xff, 0x10, 0, 7, 0, 0xff, 0xff, 0xff, 0xff,
                                     0x20, 0, 5, 0, 0xff, 0xff, 0xff, 0xff};
        if (::setxattr(folder.c_str(), "system.posix_acl_default", acl, sizeof acl, 0) != 0)
          GTEST_SKIP() << "this filesystem takes no ACLs";
      }
      const mode_t mask = ::umask(027);
      const int plain = ::open((folder / "plain.wav").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      const std::uint16_t code = WriteWhole(folder / "new.wav", "fresh");
      ::umask(mask);
      ASSERT_GE(plain, 0);
      ::close(plain);
      ASSERT_EQ(code, 0);
      struct stat ours {}, theirs {};
      ASSERT_EQ(::stat((folder / "new.wav").c_str(), &ours), 0);
      ASSERT_EQ(::stat((folder / "plain.wav").c_str(), &theirs), 0);
      EXPECT_EQ(ours.st_mode & 07777, theirs.st_mode & 07777) << WayName(named) << (defaultAcl ? ", default ACL" : "");
      EXPECT_EQ(Attribute(folder / "new.wav", "system.posix_acl_access"),
                Attribute(folder / "plain.wav", "system.posix_acl_access"))
          << WayName(named);
      if (defaultAcl) {
        EXPECT_NE(Attribute(folder / "new.wav", "system.posix_acl_access"), "");
      }
      fs::remove_all(folder);
    }
    fs::remove(old);
  }
}

TEST_F(PathOutput, SymbolicLinkStaysAndItsFileIsReplaced) {
  fs::create_directories(Dir / "sub");
  { std::ofstream(Dir / "sub" / "real.wav") << "old"; }
  fs::create_symlink("sub/real.wav", Dir / "link.wav");
  fs::create_symlink("link.wav", Dir / "chain.wav");
  fs::create_symlink("sub/missing.wav", Dir / "dangling.wav");

  ASSERT_EQ(WriteWhole(Dir / "chain.wav", "through two links"), 0);
  EXPECT_TRUE(fs::is_symlink(Dir / "chain.wav"));
  EXPECT_TRUE(fs::is_symlink(Dir / "link.wav"));
  EXPECT_EQ(Read(Dir / "sub" / "real.wav"), "through two links");

  ASSERT_EQ(WriteWhole(Dir / "dangling.wav", "made real"), 0);
  EXPECT_TRUE(fs::is_symlink(Dir / "dangling.wav"));
  EXPECT_EQ(Read(Dir / "sub" / "missing.wav"), "made real");
  EXPECT_EQ(Names(), (std::vector<std::string>{"chain.wav", "dangling.wav", "link.wav", "sub"}));
}

TEST_F(PathOutput, AnyNameOfAnyLength) {
  const std::string names[] = {
      std::string(150, 'n') + ".wav",
      "\xE6\xB5\x8B\xE8\xAF\x95 \xF0\x9F\x8E\xB5.wav",  // Chinese and an emoji
      "bad\xE9 byte.wav",                                 // not UTF-8 at all
      std::string(251, 'x') + ".wav",                     // the longest a folder takes
  };
  for (const auto& name : names) {
    ASSERT_EQ(WriteWhole(Dir / name, "tone"), 0) << name.size();
    EXPECT_EQ(Read(Dir / name), "tone");
    EXPECT_EQ(Names(), std::vector<std::string>{name});
    fs::remove(Dir / name);
  }
}

TEST_F(PathOutput, NonRegularTargetsAreWrittenInPlace) {
  // Nothing appears beside a device, and its writes reach it directly.
  ASSERT_EQ(WriteWhole("/dev/null", "gone"), 0);
  EXPECT_EQ(WriteWhole("/dev/full", "full"), 101);
  EXPECT_EQ(WriteWhole(Dir.string(), "x"), 5);  // a folder cannot be written
  EXPECT_EQ(WriteWhole((Dir / "no" / "such.wav").string(), "x"), 3);
  EXPECT_EQ(WriteWhole("", "x"), 3);
  EXPECT_EQ(WriteWhole(Dir.string() + "/no-such-folder/", "x"), 5);  // EISDIR, as the kernel says
  EXPECT_TRUE(Names().empty());
}

// A pipe's reader finds the header together with the first block in its
// first read; a run that writes nothing more still delivers the header.
TEST(PipeOutput, HeaderGoesOutWithTheFirstBlock) {
  for (const bool moreFollows : {true, false}) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK), 0);
    OutputFile file;
    BindOutputDescriptor(file, ends[1]);
    CreateOutput(file, 1);
    ASSERT_EQ(IoResult(), 0);
    const std::string header(44, 'H'), block(4096, 'B');
    std::uint16_t written = 0;
    WriteOutput(file, header.data(), 44, written);
    EXPECT_EQ(written, 44);
    EXPECT_EQ(IoResult(), 0);
    char got[8192];
    EXPECT_EQ(::read(ends[0], got, sizeof got), -1);  // nothing yet
    std::string expected = header;
    if (moreFollows) {
      WriteOutput(file, block.data(), 4096, written);
      EXPECT_EQ(written, 4096);
      expected += block;
    }
    CloseOutput(file);
    EXPECT_EQ(IoResult(), 0);
    const ssize_t n = ::read(ends[0], got, sizeof got);
    ASSERT_EQ(n, static_cast<ssize_t>(expected.size()));
    EXPECT_EQ(std::string(got, static_cast<std::size_t>(n)), expected);
    ::close(ends[0]);
  }
}

TEST(TemporaryName, CutsLongNamesAtACharacterBoundary) {
  std::string base;
  for (int i = 0; i < 80; ++i) base += "\xE6\xB5\x8B";  // 240 bytes, 80 characters
  char name[MaxTemporaryBytes + 1];
  ASSERT_TRUE(TemporaryNameOf(base.c_str(), "AbC123", 255, name));
  const std::string own = name;
  ASSERT_EQ(own.rfind('.', 0), 0u);
  EXPECT_LE(own.size(), 255u);
  EXPECT_EQ(own.substr(own.size() - 23), ".orvanta-partial-AbC123");
  const std::string kept = own.substr(1, own.size() - 24);
  EXPECT_EQ(kept.size() % 3, 0u);
  EXPECT_EQ(base.rfind(kept, 0), 0u);
  ASSERT_TRUE(TemporaryNameOf("a.wav", "XYZ789", 255, name));
  EXPECT_STREQ(name, ".a.wav.orvanta-partial-XYZ789");
  // A file system that takes shorter names: cut to fit, down to the mark alone.
  ASSERT_TRUE(TemporaryNameOf(base.c_str(), "AbC123", 60, name));
  EXPECT_LE(std::strlen(name), 60u);
  ASSERT_TRUE(TemporaryNameOf("a.wav", "XYZ789", 24, name));
  EXPECT_STREQ(name, "..orvanta-partial-XYZ789");
  EXPECT_FALSE(TemporaryNameOf("a.wav", "XYZ789", 23, name));
}

}  // namespace

// Output bound to a system path: the name holds the old file or the whole
// new one, never a part.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/file_service.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PathOutput : public testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() /
          ("orvanta-path-" + std::to_string(::getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    ClearFileFault();
    fs::remove_all(Dir);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Creates, writes `text` in two writes and closes; the code of the first
  // failure, or 0.
  static std::uint16_t WriteWhole(const std::string& path, const std::string& text) {
    OutputFile file;
    BindOutputPath(file, path.c_str());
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

  fs::path Dir;
};

TEST_F(PathOutput, ReplacesOnlyOnceClosed) {
  const fs::path target = Dir / "a.wav";
  { std::ofstream(target) << "old"; }
  OutputFile file;
  BindOutputPath(file, target.c_str());
  CreateOutput(file, 1);
  ASSERT_EQ(IoResult(), 0);
  std::uint16_t written = 0;
  WriteOutput(file, "new data", 8, written);
  ASSERT_EQ(IoResult(), 0);
  // While the run goes on, the name still holds the old file, and the
  // temporary beside it says what it is.
  EXPECT_EQ(Read(target), "old");
  const std::vector<std::string> during = Names();
  ASSERT_EQ(during.size(), 2u);
  EXPECT_EQ(during[0].rfind(".a.wav.orvanta-partial-", 0), 0u) << during[0];
  EXPECT_EQ(during[0].size(), std::string(".a.wav.orvanta-partial-").size() + 6);
  CloseOutput(file);
  ASSERT_EQ(IoResult(), 0);
  EXPECT_EQ(Read(target), "new data");
  EXPECT_EQ(Names(), std::vector<std::string>{"a.wav"});
}

TEST_F(PathOutput, FailureKeepsTheOldFileAndRemovesTheTemporary) {
  const struct {
    const char* what;
    InjectedFileFault fault;
  } cases[] = {
      {"write error", {2, ENOSPC}},
      {"file-size limit", {1, EFBIG}},
      {"short write", {2, 0, true}},
      {"close error", {0, 0, false, EIO}},
  };
  for (const auto& c : cases) {
    for (const bool existed : {true, false}) {
      const fs::path target = Dir / "keep.wav";
      fs::remove(target);
      if (existed) std::ofstream(target) << "previous";
      InjectFileFault(c.fault);
      EXPECT_EQ(WriteWhole(target, "0123456789"), 101) << c.what;
      if (existed) {
        EXPECT_EQ(Read(target), "previous") << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"keep.wav"}) << c.what;
      } else {
        EXPECT_TRUE(Names().empty()) << c.what;
      }
    }
  }
}

TEST_F(PathOutput, KeepsPermissionBitsAndNewFilesFollowTheUmask) {
  const fs::path old = Dir / "old.wav";
  { std::ofstream(old) << "x"; }
  ::chmod(old.c_str(), 0640);
  ASSERT_EQ(WriteWhole(old, "replaced"), 0);
  struct stat st;
  ASSERT_EQ(::stat(old.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const mode_t mask = ::umask(027);
  ASSERT_EQ(WriteWhole(Dir / "new.wav", "fresh"), 0);
  ::umask(mask);
  ASSERT_EQ(::stat((Dir / "new.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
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
  EXPECT_EQ(WriteWhole(Dir.string() + "/no-such-folder/", "x"), 5);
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
  const std::string name = TemporaryNameFor("dir/sub/" + base, "AbC123");
  ASSERT_EQ(name.rfind("dir/sub/.", 0), 0u);
  const std::string own = name.substr(8);
  EXPECT_LE(own.size(), 255u);
  EXPECT_EQ(own.substr(own.size() - 23), ".orvanta-partial-AbC123");
  const std::string kept = own.substr(1, own.size() - 24);
  EXPECT_EQ(kept.size() % 3, 0u);
  EXPECT_EQ(base.rfind(kept, 0), 0u);
  EXPECT_EQ(TemporaryNameFor("a.wav", "XYZ789"), ".a.wav.orvanta-partial-XYZ789");
}

}  // namespace

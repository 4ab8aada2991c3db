// The real orvanta-cli binary, run in a folder of its own per test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class CliBinary : public testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::current_path() / (std::string("bin-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  struct Result {
    int status;
    std::string out, err;
  };

  // Runs the binary in Dir; `prefix` is shell text placed before it.
  Result Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string cmd = "cd " + Quote(Dir.string()) + " && " + prefix + Quote(ORVANTA_CLI);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >stdout.txt 2>stderr.txt";
    const int raw = std::system(("sh -c " + Quote(cmd)).c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(Dir / "stdout.txt"), ReadFile(Dir / "stderr.txt")};
    fs::remove(Dir / "stdout.txt");
    fs::remove(Dir / "stderr.txt");
    return r;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    return names;
  }

  fs::path Dir;
};

TEST_F(CliBinary, NoArgumentsWritesTheDefaultFile) {
  const Result r = Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "The SIZE of the .wav file will be 88292 bytes.\n");
  EXPECT_EQ(r.err, "");
  const std::string file = ReadFile(Dir / "anyname.wav");
  ASSERT_EQ(file.size(), 88292u);
  const unsigned char header[44] = {0x52, 0x49, 0x46, 0x46, 0xDC, 0x58, 0x01, 0x00, 0x57, 0x41, 0x56,
                                    0x45, 0x66, 0x6D, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                    0x02, 0x00, 0x22, 0x56, 0x00, 0x00, 0x88, 0x58, 0x01, 0x00, 0x04,
                                    0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x88, 0x58, 0x01, 0x00};
  EXPECT_EQ(file.substr(0, 44), std::string(reinterpret_cast<const char*>(header), 44));
  EXPECT_EQ(file.substr(88244, 4), "INFO");
}

TEST_F(CliBinary, SizeOnlyCreatesNothing) {
  const Result r = Run({"--size-only", "--mode", "mono", "--bits", "8", "--rate", "11025", "--length", "0.1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "The SIZE of the .wav file will be 1194 bytes.\n");
  EXPECT_TRUE(Files().empty());
}

TEST_F(CliBinary, RefusedCommandLinesTouchNoFile) {
  const std::vector<std::vector<std::string>> cases = {
      {"--mode", "surround"}, {"--bits", "24"},      {"--rate", "48000"}, {"--length", "0.15"},
      {"--length", "abc"},    {"--length", "0"},     {"--length", "10.1"}, {"--left", "10001"},
      {"--right", "x"},       {"--shape", "triangle"}, {"--unknown"},      {"extra.wav"},
      {"--left"}};
  for (const auto& c : cases) {
    { std::ofstream(Dir / "keep.wav") << "keep"; }
    std::vector<std::string> args{"keep.wav"};
    args.insert(args.end(), c.begin(), c.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 2) << c[0];
    EXPECT_NE(r.err.find(c[0]), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(Dir / "keep.wav"), "keep") << c[0];
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.wav"});
  }
}

TEST_F(CliBinary, NameThatCannotBeCreated) {
  const Result r = Run({"missing/sub/x.wav"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "The SIZE of the .wav file will be 88292 bytes.\n");
  EXPECT_EQ(r.err, "Unable to open .wav file. missing/sub/x.wav: No such file or directory\n");
  EXPECT_TRUE(Files().empty());
}

TEST_F(CliBinary, WriteFailuresEndWithTheRuntimeError) {
  const struct {
    std::vector<std::string> args;
    std::string prefix;
    std::string err;
    std::uintmax_t leftOnDisk;
  } cases[] = {
      {{"/dev/full"}, "", "Runtime error 101 at 0001:0A2C.\n", 0},
      // A real failure in the middle of a run: a file size limit of 40 blocks
      // of 512 bytes, with the limit's signal ignored so the write fails.
      {{"limited.wav", "--quiet"}, "trap '' XFSZ; ulimit -f 40; exec ", "Runtime error 101 at 0001:0A9E.\n", 20480},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args, c.prefix);
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.out, "The SIZE of the .wav file will be 88292 bytes.\n");
    EXPECT_EQ(r.err, c.err);
    if (c.leftOnDisk > 0) {
      EXPECT_EQ(fs::file_size(Dir / c.args[0]), c.leftOnDisk);
    }
  }
}

// A real reader from outside the project reads back what was written.
TEST_F(CliBinary, SoxReadsTheFiles) {
  const struct {
    std::vector<std::string> args;
    std::string frames, rate, channels, bits;
  } cases[] = {
      {{"a.wav"}, "22050", "22050", "2", "16"},
      {{"a.wav", "--mode", "mono", "--bits", "8", "--rate", "11025", "--length", "0.3"}, "3308", "11025", "1", "8"},
      {{"a.wav", "--rate", "22050", "--length", "1.3", "--shape", "square"}, "28664", "22050", "2", "16"},
      {{"a.wav", "--rate", "44100", "--length", "10", "--bits", "8"}, "441000", "44100", "2", "8"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.args).status, 0);
    const auto query = [&](const char* flag) {
      const std::string cmd = "cd " + Quote(Dir.string()) + " && " + Quote(SOXI) + " " + flag + " a.wav";
      std::string text;
      if (FILE* p = ::popen(cmd.c_str(), "r")) {
        for (int ch; (ch = std::fgetc(p)) != EOF;) text += static_cast<char>(ch);
        ::pclose(p);
      }
      return text.substr(0, text.find('\n'));
    };
    EXPECT_EQ(query("-s"), c.frames);
    EXPECT_EQ(query("-r"), c.rate);
    EXPECT_EQ(query("-c"), c.channels);
    EXPECT_EQ(query("-b"), c.bits);
  }
}

}  // namespace

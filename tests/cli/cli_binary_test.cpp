// The real orvanta-cli binary, run in a folder of its own per test, through
// a shell as a user's script runs it: no signal or limit is softened for it.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string DefaultSizeLine = "The SIZE of the .wav file will be 88292 bytes.\n";
const std::string PartialMark = ".orvanta-partial-";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A status as a shell reports it: the exit code, or 128 + the signal.
int ShellStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : -1; }

class CliBinary : public testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::current_path() / (std::string("bin-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Out = Dir.parent_path() / (Dir.filename().string() + ".out");
    Err = Dir.parent_path() / (Dir.filename().string() + ".err");
  }
  void TearDown() override {
    fs::remove_all(Dir);
    fs::remove(Out);
    fs::remove(Err);
  }

  struct Result {
    int status;
    std::string out, err;
  };

  // Runs shell text in Dir, where CLI stands for the binary; standard output
  // and error are caught outside Dir unless the text redirects them.
  Result Shell(const std::string& text) {
    const std::string script = "cd " + Quote(Dir.string()) + " || exit 99\nCLI=" + Quote(ORVANTA_CLI) + "\n" + text;
    const std::string cmd = "sh -c " + Quote(script) + " >" + Quote(Out.string()) + " 2>" + Quote(Err.string());
    return {ShellStatus(std::system(cmd.c_str())), ReadFile(Out), ReadFile(Err)};
  }

  // The binary with these arguments; `prefix` is shell text run before it,
  // `wrapper` a command that runs it.
  Result Run(const std::vector<std::string>& args, const std::string& prefix = "", const std::string& wrapper = "") {
    std::string cmd = prefix + "exec " + wrapper + "\"$CLI\"";
    for (const auto& a : args) cmd += " " + Quote(a);
    return Shell(cmd);
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path Dir, Out, Err;
};

TEST_F(CliBinary, NoArgumentsWritesTheDefaultFile) {
  const Result r = Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, DefaultSizeLine);
  const std::string file = ReadFile(Dir / "anyname.wav");
  ASSERT_EQ(file.size(), 88292u);
  const unsigned char header[44] = {0x52, 0x49, 0x46, 0x46, 0xDC, 0x58, 0x01, 0x00, 0x57, 0x41, 0x56,
                                    0x45, 0x66, 0x6D, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                    0x02, 0x00, 0x22, 0x56, 0x00, 0x00, 0x88, 0x58, 0x01, 0x00, 0x04,
                                    0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x88, 0x58, 0x01, 0x00};
  EXPECT_EQ(file.substr(0, 44), std::string(reinterpret_cast<const char*>(header), 44));
  EXPECT_EQ(file.substr(88244, 4), "INFO");
  EXPECT_EQ(Files(), std::vector<std::string>{"anyname.wav"});
}

TEST_F(CliBinary, VersionIsTheProjects) {
  const Result r = Run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("orvanta-cli ") + ORVANTA_VERSION + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Files().empty());
}

TEST_F(CliBinary, SizeOnlyPrintsTheBareNumber) {
  const struct {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"--size-only"}, "88292\n"},
      {{"-n", "-q"}, "88292\n"},
      {{"--size-only", "--mode", "mono", "--bits", "8", "--rate", "11025", "--length", "0.1"}, "1194\n"},
      {{"-", "-n", "-r", "44100", "-l", "10"}, "1764092\n"},
      {{"-n", "-r", "22050", "-l", "1.3"}, "114748\n"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Files().empty());
  }
  // What a script does with it.
  EXPECT_EQ(Shell("test \"$(\"$CLI\" -n -m mono)\" -eq 44192 && echo ok").out, "ok\n");
}

TEST_F(CliBinary, RefusedCommandLinesTouchNoFile) {
  const std::vector<std::vector<std::string>> cases = {
      {"--mode", "surround"}, {"--bits", "24"},         {"--rate", "48000"},      {"--length", "0.15"},
      {"--length", "abc"},    {"--length", "0"},        {"--length", "10.1"},     {"--left", "10001"},
      {"--right", "x"},       {"--shape", "triangle"},  {"--unknown"},            {"extra.wav"},
      {"--left"},             {"--size-only=0"},        {"--size-only=false"},    {"--size-only=off"},
      {"--size-only=-1"},     {"--quiet=1"},            {"-r", "8000"}};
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
  const struct {
    const char* name;
    const char* why;
  } cases[] = {{"missing/sub/x.wav", "No such file or directory"},
               {"", "No such file or directory"},
               {"missing/", "Is a directory"},
               {".", "Is a directory"}};
  for (const auto& c : cases) {
    const Result r = Run({c.name});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, DefaultSizeLine + "Unable to open .wav file. " + c.name + ": " + c.why + "\n");
    EXPECT_TRUE(Files().empty());
  }
}

// Any name the system takes, exactly as given, and read back by a reader
// from outside the project.
TEST_F(CliBinary, AnyPathAnyCharacters) {
  const std::string folder = "a folder with a long name, to make the path long";
  fs::create_directories(Dir / folder);
  const std::string longPath = folder + "/" + std::string(150 - folder.size() - 5, 'n') + ".wav";
  ASSERT_EQ(longPath.size(), 150u);
  const std::string names[] = {
      longPath,
      "\xE6\xB5\x8B\xE8\xAF\x95\xE9\x9F\xB3.wav",  // Chinese
      "\xF0\x9F\x8E\xB5 tone.wav",                  // an emoji
      "./-",                                        // a file called "-"
  };
  for (const auto& name : names) {
    const Result r = Run({name, "-q"});
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(fs::exists(Dir / name)) << name;
    EXPECT_EQ(fs::file_size(Dir / name), 88292u);
    EXPECT_EQ(Shell(Quote(SOXI) + " -s " + Quote(name)).out, "22050\n");
    fs::remove(Dir / name);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{folder});
}

// "-" is standard output: through a file, a pipe and a reader on the other
// end, byte for byte what the file gets.
TEST_F(CliBinary, StandardOutputCarriesTheWholeFile) {
  const std::vector<std::string> cases[] = {
      {},
      {"-m", "mono", "-b", "8", "-r", "11025", "-l", "0.3"},
      {"-r", "44100", "-l", "10", "-s", "square", "-L", "1", "-R", "10000"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> toFile{"file.wav", "-q"}, toOut{"-", "-q"};
    toFile.insert(toFile.end(), args.begin(), args.end());
    toOut.insert(toOut.end(), args.begin(), args.end());
    ASSERT_EQ(Run(toFile).status, 0);
    const Result streamed = Run(toOut);
    EXPECT_EQ(streamed.status, 0);
    EXPECT_EQ(streamed.err, "");
    const std::string file = ReadFile(Dir / "file.wav");
    EXPECT_EQ(streamed.out.size(), file.size());
    EXPECT_TRUE(streamed.out == file);
    // Through a pipe the reader sees the sizes in the header.
    std::string piped;
    for (const auto& a : toOut) piped += " " + Quote(a);
    const Result soxi = Shell("\"$CLI\"" + piped + " | " + Quote(SOXI) + " -");
    EXPECT_EQ(soxi.status, 0) << soxi.err;
    const Result local = Shell(Quote(SOXI) + " file.wav");
    const auto durationLine = [](const std::string& text) {
      const auto at = text.find("Duration");
      return at == std::string::npos ? std::string("none") : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(durationLine(soxi.out), durationLine(local.out));
    EXPECT_NE(soxi.out.find("Sample Encoding"), std::string::npos);
    fs::remove(Dir / "file.wav");
  }
  EXPECT_TRUE(Files().empty());
}

// Not regular files: written as they are, no temporary beside them.
TEST_F(CliBinary, FifoIsWrittenDirectly) {
  ASSERT_EQ(::mkfifo((Dir / "fifo").c_str(), 0600), 0);
  const fs::path copy = Dir.parent_path() / (Dir.filename().string() + ".fifo-copy");
  const Result r = Shell("cat fifo > " + Quote(copy.string()) + " & \"$CLI\" fifo -q; s=$?; wait; exit $s");
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(Run({"file.wav", "-q"}).status, 0);
  EXPECT_TRUE(ReadFile(copy) == ReadFile(Dir / "file.wav"));
  fs::remove(copy);
  EXPECT_EQ(Files(), (std::vector<std::string>{"fifo", "file.wav"}));
}

// The file a link points to is replaced and the link stays; the previous
// file's permission bits stay too.
TEST_F(CliBinary, ReplacesTheTargetKeepingLinkAndPermissions) {
  fs::create_directories(Dir / "real");
  { std::ofstream(Dir / "real" / "tone.wav") << "old"; }
  ASSERT_EQ(::chmod((Dir / "real" / "tone.wav").c_str(), 0604), 0);
  fs::create_symlink("real/tone.wav", Dir / "link.wav");
  const Result r = Run({"link.wav", "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(Dir / "link.wav"));
  EXPECT_EQ(fs::file_size(Dir / "real" / "tone.wav"), 88292u);
  struct stat st {};
  ASSERT_EQ(::stat((Dir / "real" / "tone.wav").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(Files(), (std::vector<std::string>{"link.wav", "real"}));
}

// Without root's pass: a file that may not be written is refused as ever,
// and a writable file in a folder that takes no new names is written in place.
TEST_F(CliBinary, PermissionsDecideAsForAnyWriter) {
  // As root, run as nobody, so that permissions apply.
  const std::string as = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  fs::create_directories(Dir / "closed");
  { std::ofstream(Dir / "closed" / "open.wav") << "old"; }
  { std::ofstream(Dir / "readonly.wav") << "old"; }
  ::chmod((Dir / "closed" / "open.wav").c_str(), 0666);
  ::chmod((Dir / "closed").c_str(), 0555);
  ::chmod((Dir / "readonly.wav").c_str(), 0444);
  ::chmod(Dir.c_str(), 0777);
  if (!as.empty() && Shell(as + "test -x \"$CLI\" -a -w .").status != 0)
    GTEST_SKIP() << "the build folder is closed to other users";

  const Result inPlace = Run({"closed/open.wav", "-q"}, "", as);
  EXPECT_EQ(inPlace.status, 0) << inPlace.err;
  EXPECT_EQ(fs::file_size(Dir / "closed" / "open.wav"), 88292u);
  const Result refused = Run({"readonly.wav", "-q"}, "", as);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "Unable to open .wav file. readonly.wav: Permission denied\n");
  EXPECT_EQ(ReadFile(Dir / "readonly.wav"), "old");
  EXPECT_EQ(Files(), (std::vector<std::string>{"closed", "readonly.wav"}));
  ::chmod((Dir / "closed").c_str(), 0755);
}

TEST_F(CliBinary, WriteFailuresEndWithTheRuntimeErrorAndKeepThePreviousFile) {
  // The harness itself leaves the limit's signal alone: a plain writer over
  // the limit dies of it.
  EXPECT_EQ(Shell("ulimit -f 1; exec head -c 4096 /dev/zero > big").status, 128 + SIGXFSZ);
  fs::remove(Dir / "big");

  const struct {
    std::vector<std::string> args;
    std::string prefix, err;
    bool previous;  // a previous file of that name exists
  } cases[] = {
      {{"/dev/full"}, "", "Runtime error 101 at 0001:0A2C.\n", false},
      // A real limit: 40 blocks of 512 bytes, hit in the middle of the run.
      {{"limited.wav"}, "ulimit -f 40; ", "Runtime error 101 at 0001:0A9E.\n", true},
      {{"limited.wav"}, "ulimit -f 40; ", "Runtime error 101 at 0001:0A9E.\n", false},
      {{"limited.wav", "-r", "44100", "-l", "10"}, "ulimit -f 1000; ", "Runtime error 101 at 0001:0A9E.\n", true},
  };
  for (const auto& c : cases) {
    if (c.previous) std::ofstream(Dir / c.args[0]) << "previous";
    const Result r = Run(c.args, c.prefix);
    EXPECT_EQ(r.status, 101);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), c.err);
    if (c.previous) {
      EXPECT_EQ(ReadFile(Dir / c.args[0]), "previous");
      EXPECT_EQ(Files(), std::vector<std::string>{c.args[0]});
    } else {
      EXPECT_TRUE(Files().empty());
    }
    if (c.args[0] == "limited.wav") fs::remove(Dir / "limited.wav");
  }
}

// A reader that stops early ends the writer as the pipe's signal does,
// without a word, even when the parent left that signal ignored.
TEST_F(CliBinary, ClosedPipeEndsQuietly) {
  for (const std::string prefix : {"", "trap '' PIPE; "}) {
    const Result r = Shell("(" + prefix + "\"$CLI\" - -r 44100 -l 10; echo $? > ../" + Dir.filename().string() +
                           ".status) | head -c 100 > /dev/null");
    const fs::path status = Dir.parent_path() / (Dir.filename().string() + ".status");
    EXPECT_EQ(ReadFile(status), "141\n") << prefix;
    EXPECT_EQ(r.err, "The SIZE of the .wav file will be 1764092 bytes.\n") << prefix;
    fs::remove(status);
  }
}

TEST_F(CliBinary, WarnsOfAliasingAndWritesAsAsked) {
  const Result r = Run({"alias.wav", "-q", "-r", "11025", "-L", "10000"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "orvanta-cli: warning: 10000 Hz at 11025 samples/s sounds as 1025 Hz\n");
  EXPECT_EQ(fs::file_size(Dir / "alias.wav"), 44196u);
}

// Killed in the middle of writing: the name still holds the previous file,
// and what is left beside it says what it is.
TEST_F(CliBinary, KilledMidWriteLeavesThePreviousFile) {
  const std::string previous = "previous";
  const std::string target = "tone.wav";
  int killedMidWrite = 0;
  for (int attempt = 0; attempt < 10 && killedMidWrite == 0; ++attempt) {
    for (const auto& name : Files()) fs::remove(Dir / name);
    { std::ofstream(Dir / target) << previous; }
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, Dir.c_str(), IN_CREATE), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The largest file, at the lowest priority, so that the kill lands
      // while it is being written.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(Dir.c_str()) != 0 || ::setpriority(PRIO_PROCESS, 0, 19) != 0) ::_exit(126);
      ::execl(ORVANTA_CLI, "orvanta-cli", target.c_str(), "-r", "44100", "-l", "10", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    alignas(inotify_event) char events[4096];
    bool seen = false;
    while (!seen) {
      const ssize_t n = ::read(watch, events, sizeof events);
      ASSERT_GT(n, 0);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        if (e->len > 0 && std::string(e->name).rfind("." + target + PartialMark, 0) == 0) seen = true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    ::kill(pid, SIGKILL);
    ::close(watch);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    const std::string now = ReadFile(Dir / target);
    if (WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL && now == previous) {
      ++killedMidWrite;
      const std::vector<std::string> names = Files();
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(names[0].rfind("." + target + PartialMark, 0), 0u) << names[0];
      EXPECT_EQ(names[0].size(), target.size() + 1 + PartialMark.size() + 6) << names[0];
      EXPECT_LT(fs::file_size(Dir / names[0]), 1764092u);
    } else {
      // Too late to interrupt: then the run was complete.
      EXPECT_EQ(now.size(), 1764092u);
    }
  }
  EXPECT_EQ(killedMidWrite, 1);
}

}  // namespace

// The real orvanta-cli binary, run in a folder of its own per test, through
// a shell as a user's script runs it: no signal or limit is softened for it.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string DefaultSizeLine = "The SIZE of the .wav file will be 88292 bytes.\n";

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

// Each test runs in a folder of its own (Dir), inside a scratch folder that
// also holds what the test keeps outside Dir.
class CliBinary : public InScratchFolder {
 protected:
  void SetUp() override {
    Dir = Scratch / "bin";
    fs::create_directories(Dir);
    Out = Scratch / "bin.out";
    Err = Scratch / "bin.err";
  }

  struct Result {
    int status;
    std::string out, err;
  };

  // Runs shell text in Dir, where CLI stands for the binary; standard output
  // and error are caught outside Dir unless the text redirects them.
  Result Shell(const std::string& text) {
    const std::string script = "cd " + Quote(Dir.string()) + " || exit 99\nCLI=" + Quote(ORVANTA_CLI) + "\nexport CLI\n" + text;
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
  ::chmod(Scratch.Path().c_str(), 0755);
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

// Names the kernel resolves to an open file rather than a place in a
// folder: written as any writer writes them.
TEST_F(CliBinary, KernelPathsAreWrittenDirectly) {
  ASSERT_EQ(Run({"plain.wav", "-q"}).status, 0);
  const std::string whole = ReadFile(Dir / "plain.wav");
  const struct {
    const char* what;
    std::string shell;  // bash text; leaves its output in got.wav
  } cases[] = {
      {"/dev/stdout into a pipe", "\"$CLI\" /dev/stdout -q | cat > got.wav"},
      {"/dev/fd/1 into a pipe", "\"$CLI\" /dev/fd/1 -q | cat > got.wav"},
      {"/proc/self/fd/3", "\"$CLI\" /proc/self/fd/3 -q 3> got.wav"},
      {"/dev/stdout onto a file", "\"$CLI\" /dev/stdout -q > got.wav"},
      {"a process substitution", "\"$CLI\" >(cat > got.wav) -q; s=$?; wait $!; exit $s"},
  };
  for (const auto& c : cases) {
    const Result r = Shell("exec bash -c " + Quote(c.shell));
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_TRUE(ReadFile(Dir / "got.wav") == whole) << c.what;
    EXPECT_EQ(Files(), (std::vector<std::string>{"got.wav", "plain.wav"})) << c.what;
    fs::remove(Dir / "got.wav");
  }
}

// Everything said on standard output is checked to its close: a full or
// closed stream is an error, as for any Unix tool.
TEST_F(CliBinary, StandardOutputFailuresAreReported) {
  const std::vector<std::string> cases[] = {{"-n"}, {"--help"}, {"--version"}, {"-n", "-r", "44100"}};
  for (const auto& args : cases) {
    for (const std::string redirect : {" > /dev/full", " >&-"}) {
      std::string command = "\"$CLI\"";
      for (const auto& a : args) command += " " + Quote(a);
      const Result r = Shell(command + redirect);
      EXPECT_EQ(r.status, 1) << args[0] << redirect;
      const std::string why = redirect == " >&-" ? "Bad file descriptor" : "No space left on device";
      EXPECT_EQ(r.err, "orvanta-cli: standard output: " + why + "\n") << args[0] << redirect;
    }
  }
  // Writing a file does not need standard output at all.
  const Result r = Shell("\"$CLI\" quiet.wav -q >&-");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(Dir / "quiet.wav"), 88292u);
}

// A name in a message never sends a raw control byte to the terminal.
TEST_F(CliBinary, NamesInMessagesAreQuoted) {
  const struct {
    std::string name, shown;
  } cases[] = {
      {"nodir/\x1b[31mX.wav", "$'nodir/\\e[31mX.wav'"},
      {"nodir/line\nbreak.wav", "$'nodir/line\\nbreak.wav'"},
      {"nodir/tab\there's.wav", "$'nodir/tab\\there\\'s.wav'"},
      {"nodir/bad\xE9.wav", "$'nodir/bad\\xe9.wav'"},
      {"nodir/c1\xC2\x9B.wav", "$'nodir/c1\\xc2\\x9b.wav'"},
      {"nodir/\xE6\xB5\x8B it's.wav", "nodir/\xE6\xB5\x8B it's.wav"},  // printable: as it is
  };
  for (const auto& c : cases) {
    const Result r = Run({c.name, "-q"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Unable to open .wav file. " + c.shown + ": No such file or directory\n");
  }
  // The shell reads the quoted form back as the very name.
  EXPECT_EQ(Shell("exec bash -c " + Quote("printf %s " + cases[0].shown)).out, cases[0].name);
  // Text the option parser echoes is shown the same way.
  const Result extra = Run({"a.wav", "\x1b[2J"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_EQ(extra.err.find('\x1b'), std::string::npos);
  EXPECT_NE(extra.err.find("\\x1b[2J"), std::string::npos) << extra.err;
  EXPECT_TRUE(Files().empty());
}

// The file's bytes never go onto a terminal; its size may.
TEST_F(CliBinary, StandardOutputOnATerminalIsRefused) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* shows;
  } cases[] = {
      {{"-"}, 2, "orvanta-cli: standard output is a terminal; redirect it to a file or a pipe, or give a file name"},
      {{"-", "-q", "-r", "44100"}, 2, "redirect it"},
      {{"-", "-n"}, 0, "88292"},
  };
  for (const auto& c : cases) {
    std::string command = "\"$CLI\"";
    for (const auto& a : c.args) command += " " + Quote(a);
    // script(1) gives the program a pseudo-terminal and returns its status.
    const Result r = Shell("script -qec " + Quote(command) + " /dev/null");
    EXPECT_EQ(r.status, c.status) << c.args.size();
    EXPECT_NE(r.out.find(c.shows), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("RIFF"), std::string::npos);
  }
  EXPECT_TRUE(Files().empty());
}

// A file bind-mounted over the name cannot be renamed over: it is written
// in place, as a plain writer would.
TEST_F(CliBinary, BindMountedFileIsWrittenInPlace) {
  { std::ofstream(Dir / "host.wav") << "host"; }
  { std::ofstream(Dir / "mnt.wav") << "under the mount"; }
  if (Shell("mount --bind host.wav mnt.wav").status != 0)
    GTEST_SKIP() << "cannot bind-mount here (needs root and mount rights)";
  const Result r = Run({"mnt.wav", "-q"});
  Shell("umount mnt.wav");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "orvanta-cli: warning: mnt.wav is written in place, as it is a mount point; if the run is cut short, "
            "the file is left with a header that claims no samples\n");
  EXPECT_EQ(fs::file_size(Dir / "host.wav"), 88292u);
  EXPECT_EQ(ReadFile(Dir / "mnt.wav"), "under the mount");
  EXPECT_EQ(Shell(Quote(SOXI) + " -D host.wav").out, "1.000000\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"host.wav", "mnt.wav"}));
}

// The kernel's setting in force, as a number; -1 when it cannot be read.
int KernelSetting(const char* name) {
  std::ifstream in(std::string("/proc/sys/fs/") + name);
  int value = -1;
  return in >> value ? value : -1;
}

// As a second user: another user's writable file in a sticky folder may be
// written but not renamed over, so it is written in place; a file-size
// limit that the new file would pass is found before the old bytes are
// touched.
// Unless the kernel refuses a writer's open there at all: with
// fs.protected_regular on (Debian ships 2), opening another user's file
// in a world-writable sticky folder to create it is refused, as the shell's
// `>` is refused.
TEST_F(CliBinary, StickyFolderFileIsWrittenInPlaceHonestly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as two other users";
  const std::string as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  fs::create_directories(Dir / "shared");
  ::chmod(Scratch.Path().c_str(), 0755);
  ::chmod(Dir.c_str(), 0755);
  ::chmod((Dir / "shared").c_str(), 01777);
  if (Shell(as + "test -x \"$CLI\" -a -w shared").status != 0)
    GTEST_SKIP() << "the build folder is closed to other users";
  const int protectedRegular = KernelSetting("protected_regular");
  ASSERT_GE(protectedRegular, 0) << "fs.protected_regular cannot be read";
  const bool refused = protectedRegular >= 1;
  std::printf("fs.protected_regular is %d: the kernel %s the open\n", protectedRegular,
              refused ? "refuses" : "allows");
  const fs::path file = Dir / "shared" / "theirs.wav";
  const struct {
    const char* limit;
    int status;
    std::uintmax_t size;
  } cases[] = {{"", 0, 88292}, {"ulimit -f 40; ", 101, 8}};
  for (const auto& c : cases) {
    { std::ofstream(file) << "previous"; }
    ASSERT_EQ(::chown(file.c_str(), 1234, 1234), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    const Result shell = Shell(as + "sh -c 'echo hi > shared/theirs.wav'");
    EXPECT_EQ(shell.status != 0, refused) << "the shell's own writer, for comparison";
    { std::ofstream(file) << "previous"; }
    const Result r = Run({"shared/theirs.wav", "-q"}, c.limit, as);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 1234u) << "still the same file";
    if (refused) {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_EQ(r.err, "Unable to open .wav file. shared/theirs.wav: Permission denied\n");
      EXPECT_EQ(ReadFile(file), "previous");
      continue;
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(static_cast<std::uintmax_t>(st.st_size), c.size);
    EXPECT_NE(r.err.find("theirs.wav is written in place, as it is another user's file in a sticky folder"),
              std::string::npos)
        << r.err;
    const std::string left = ReadFile(file);
    if (c.status != 0) {
      EXPECT_EQ(left, "previous") << "the old file is kept when the new one cannot fit";
      continue;
    }
    const auto u32 = [&](std::size_t at) {
      std::uint32_t v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(left[at + i]);
      return v;
    };
    ASSERT_GE(left.size(), 44u);
    EXPECT_LE(u32(4) + 8u, left.size());
    EXPECT_LE(u32(40) + 44u, left.size());
    EXPECT_EQ(Shell(Quote(SOXI) + " -D shared/theirs.wav").out, "1.000000\n");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "shared"), fs::directory_iterator()), 1);
}

// With protected symlinks on, a link that another user planted in a sticky
// folder is refused exactly as the shell refuses `echo hi > link`, whether
// it points at a file or at nothing yet.
TEST_F(CliBinary, PlantedLinkIsRefusedAsTheKernelRefusesIt) {
  const char* const knob = "/proc/sys/fs/protected_symlinks";
  const std::string before = ReadFile(knob);
  const bool set = before == "1\n" || (std::ofstream(knob) << "1\n").flush().good();
  if (!set || ReadFile(knob) != "1\n") {
    std::printf("fs.protected_symlinks cannot be set to 1 here (it is %s); the planted link is not tried\n",
                before.empty() ? "unreadable" : before.substr(0, 1).c_str());
    GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  }
  std::printf("fs.protected_symlinks set to 1 for this test (was %s)\n", before.substr(0, 1).c_str());
  fs::create_directories(Dir / "s");
  fs::create_directories(Dir / "v");
  ::chmod((Dir / "s").c_str(), 01777);
  { std::ofstream(Dir / "v" / "secret") << "secret"; }
  ::chmod((Dir / "v" / "secret").c_str(), 0600);
  fs::create_symlink("../v/secret", Dir / "s" / "x.wav");
  fs::create_symlink("../v/made.wav", Dir / "s" / "dangling.wav");
  const int planted = ::lchown((Dir / "s" / "x.wav").c_str(), 65534, 65534) |
                      ::lchown((Dir / "s" / "dangling.wav").c_str(), 65534, 65534);
  const Result shell = Shell("echo hi > s/x.wav");
  const Result link = Run({"s/x.wav", "-q"});
  const Result dangling = Run({"s/dangling.wav", "-q"});
  if (before != "1\n") std::ofstream(knob) << before;
  ASSERT_EQ(planted, 0);
  EXPECT_NE(shell.status, 0) << "the kernel itself should refuse";
  EXPECT_EQ(link.status, 1);
  EXPECT_EQ(link.err, "Unable to open .wav file. s/x.wav: Permission denied\n");
  EXPECT_EQ(dangling.status, 1);
  EXPECT_EQ(dangling.err, "Unable to open .wav file. s/dangling.wav: Permission denied\n");
  EXPECT_EQ(ReadFile(Dir / "v" / "secret"), "secret");
  EXPECT_FALSE(fs::exists(Dir / "v" / "made.wav"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir / "s"), fs::directory_iterator()), 2);
}

}  // namespace

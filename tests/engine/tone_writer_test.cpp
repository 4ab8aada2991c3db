/*
 * Drives the whole output path: settings are applied and planned, OpenToneFile opens the target,
 * and WriteToneFile or its gathered form writes header, blocks and trailer and closes it. The
 * files are compared byte for byte with samples from FillBlock, and armed faults make a chosen
 * write or the close fail. A failure during a run ends the process, so those runs go through death
 * tests that check exit status and message. Arming or disarming restarts the write count, so the
 * number of a failing write is counted from there.
 */
#include "engine/output/tone_writer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/output/fatal_io_error.h"
#include "engine/synthesis.h"
#include "engine/tone_plan.h"
#include "engine/tone_settings.h"
#include "tests/engine/file_name.h"
#include "tests/support/io_faults.h"
#include "tests/support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a scratch folder of its own, which is also the working
// folder, so that names stay short enough for the 80-byte name buffer
// whatever $TMPDIR is. A death test's child takes over its parent's folder.
class ToneWriter : public testing::Test {
 protected:
  // The old folder is opened before the change, since "." means the scratch folder afterwards; it
  // is the way back for TearDown. Dir is relative, which keeps names short, so PathOf gives a
  // usable path just while this working folder is set.
  void SetUp() override {
    Scratch.ShareWithChildren();
    Back = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::chdir(Scratch.Path().c_str()), 0);
    Dir = fs::path("out");
    fs::create_directories(Dir);
    DisarmIoFaults();
  }
  // This also runs when SetUp stopped at its assertion, so Back is checked first. The process
  // leaves the scratch folder here, before the fixture's members are destroyed.
  void TearDown() override {
    DisarmIoFaults();
    ScratchFolder::Unshare();
    if (Back >= 0 && ::fchdir(Back) == 0) ::close(Back);
  }
  std::string PathOf(const char* name) const { return (Dir / name).string(); }

  ScratchFolder Scratch;
  int Back = -1;
  fs::path Dir;
};

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Progress {
  std::vector<std::uint16_t> Written;
  std::vector<std::int32_t> Done;
};

// The cast is valid just because the state passed to WriteToneFile here is a ToneFile. The
// callback runs after a block is written, so BytesWritten is that block's size.
void Record(ToneState& state, void* context) {
  auto* p = static_cast<Progress*>(context);
  p->Written.push_back(static_cast<ToneFile&>(state).BytesWritten);
  p->Done.push_back(state.SamplesDone);
}

TEST_F(ToneWriter, DefaultRunWritesTheWholeFile) {
  ToneFile state;
  Apply({}, state);
  const std::string path = PathOf("default.wav");
  SetFileName(state, path.c_str());
  ASSERT_EQ(PlanToneFile(state), 88292u);
  ASSERT_TRUE(OpenToneFile(state));
  Progress progress;
  WriteToneFile(state, Record, &progress);

  // 22 blocks plus header and trailer. The 44100 samples fill 21 blocks of 2048, or 4096 bytes,
  // and leave 1092 samples, or 2184 bytes; the last BytesWritten, 48, is the trailer.
  EXPECT_EQ(WritesSinceArming(), 24);
  ASSERT_EQ(progress.Written.size(), 22u);
  for (std::size_t i = 0; i < 21; ++i) EXPECT_EQ(progress.Written[i], 4096);
  EXPECT_EQ(progress.Written.back(), 2184);
  EXPECT_EQ(progress.Done.front(), 2048);
  EXPECT_EQ(progress.Done.back(), 44100);
  EXPECT_EQ(state.BytesWritten, 48);
  EXPECT_FALSE(state.OutFile.IsOpen);
  EXPECT_EQ(IoResult(), 0);

  // The file: the header, then the samples as FillBlock makes them, then the trailer.
  const auto file = ReadAll(path);
  ASSERT_EQ(file.size(), 88292u);
  // A second state planned in the same way supplies the samples, written out low byte first, so
  // the check does not depend on the writer's own buffer.
  ToneFile again;
  Apply({}, again);
  PlanToneFile(again);
  std::vector<std::uint8_t> expected(reinterpret_cast<const std::uint8_t*>(&again.Header),
                                     reinterpret_cast<const std::uint8_t*>(&again.Header) + 44);
  do {
    FillBlock(again);
    for (int i = 0; i < again.BlockCount; ++i) {
      const auto v = static_cast<std::uint16_t>(again.Samples16[i]);
      expected.push_back(static_cast<std::uint8_t>(v));
      expected.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  } while (again.SamplesDone != again.SamplesTotal);
  const auto* t = reinterpret_cast<const std::uint8_t*>(&again.Trailer);
  expected.insert(expected.end(), t, t + 48);
  EXPECT_EQ(file, expected);
}

TEST_F(ToneWriter, FileSizesMatchThePlan) {
  const ToneSettings cases[] = {{1, 8, 11025, 1}, {2, 8, 22050, 13}, {1, 16, 44100, 7, 0, 0, true}};
  for (const auto& c : cases) {
    ToneFile state;
    Apply(c, state);
    const std::string path = PathOf("size.wav");
    SetFileName(state, path.c_str());
    const std::uint32_t size = PlanToneFile(state);
    DisarmIoFaults();
    ASSERT_TRUE(OpenToneFile(state));
    int calls = 0;
    WriteToneFile(state, [](ToneState&, void* n) { ++*static_cast<int*>(n); }, &calls);
    // Rounded up: 1102 samples make one block, so three writes with header and trailer.
    const int blocks = (state.SamplesTotal + BlockSamples - 1) / BlockSamples;
    EXPECT_EQ(calls, blocks);
    EXPECT_EQ(WritesSinceArming(), blocks + 2);
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(fs::file_size(path), state.Header.RiffSize + 8u);
  }
}

TEST_F(ToneWriter, GatheredWritesMakeTheSameFile) {
  const ToneSettings cases[] = {{}, {1, 8, 11025, 1}, {2, 8, 22050, 13, 440, 1000, true}, {2, 16, 44100, 100}};
  for (const auto& c : cases) {
    ToneFile state;
    Apply(c, state);
    const std::string blockwise = PathOf("blockwise.wav"), gathered = PathOf("gathered.wav");
    SetFileName(state, blockwise.c_str());
    PlanToneFile(state);
    ASSERT_TRUE(OpenToneFile(state));
    WriteToneFile(state, nullptr, nullptr);

    static std::uint8_t staging[15 * 4096];
    // Planning again resets SamplesDone and the phases; without it the second run would start
    // where the first one ended.
    SetFileName(state, gathered.c_str());
    const std::uint32_t size = PlanToneFile(state);
    ASSERT_TRUE(OpenToneFile(state));
    DisarmIoFaults();
    WriteToneFileGathered(state, staging, sizeof staging);
    // Blocks are gathered while the largest block still fits.
    const int blockBytes = BlockSamples * state.Header.BitsPerSample / 8;
    // A further block goes in while 4096 bytes are free. With 61440 bytes of staging, 16-bit
    // blocks give 57344 / 4096 + 1 = 15 to a write and 8-bit blocks 57344 / 2048 + 1 = 29; the
    // default's 22 blocks then need two writes besides header and trailer.
    const int blocksPerWrite = (static_cast<int>(sizeof staging) - 2 * BlockSamples) / blockBytes + 1;
    const int blocks = (state.SamplesTotal + BlockSamples - 1) / BlockSamples;
    EXPECT_EQ(WritesSinceArming(), (blocks + blocksPerWrite - 1) / blocksPerWrite + 2);
    EXPECT_EQ(fs::file_size(gathered), size);
    EXPECT_EQ(state.SamplesDone, state.SamplesTotal);
    EXPECT_FALSE(state.OutFile.IsOpen);
    EXPECT_EQ(ReadAll(gathered), ReadAll(blockwise));
  }
}

// Written in place, a file starts with a header of zero sizes and gets its
// real one last: the finished file is byte for byte the one a replacement
// makes, at whatever offset the descriptor stood. A file open for
// appending cannot be written at its start again, so it gets the real
// header at once.
TEST_F(ToneWriter, InPlaceWriteEndsAsTheSameFile) {
  const std::string replaced = PathOf("replaced.wav");
  {
    ToneFile state;
    Apply({}, state);
    SetFileName(state, replaced.c_str());
    PlanToneFile(state);
    ASSERT_TRUE(OpenToneFile(state));
    WriteToneFile(state, nullptr, nullptr);
  }
  const auto whole = ReadAll(replaced);
  const struct {
    const char* what;
    std::string before;  // already in the file at the descriptor's offset
    int flags;
    bool gathered;
    bool rewritable;
  } cases[] = {
      {"blockwise", "", 0, false, true},
      {"gathered", "", 0, true, true},
      {"after other output", "leading text\n", 0, false, true},
      // Written from the end with O_APPEND cleared meanwhile, and given back.
      {"appending", "leading text\n", O_APPEND, true, true},
      {"appending, block by block", "leading text\n", O_APPEND, false, true},
  };
  for (const auto& c : cases) {
    const std::string path = PathOf("in-place.wav");
    { std::ofstream(path, std::ios::binary) << c.before; }
    const int fd = ::open(path.c_str(), O_WRONLY | c.flags);
    ASSERT_GE(fd, 0);
    // Puts the offset after the text already there, as it would stand after other output; the tone
    // must begin here and leave that text alone.
    ASSERT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(c.before.size()));
    const int shared = ::dup(fd);  // the same open file, as a shell's `>>` leaves it
    ToneFile state;
    Apply({}, state);
    PlanToneFile(state);
    BindOutputDescriptor(state.OutFile, fd);
    CreateOutput(state.OutFile, 1);
    ASSERT_EQ(IoResult(), 0);
    EXPECT_EQ(state.OutFile.Rewritable, c.rewritable) << c.what;
    static std::uint8_t staging[5 * 4096];
    if (c.gathered) {
      WriteToneFileGathered(state, staging, sizeof staging);
    } else {
      WriteToneFile(state, nullptr, nullptr);
    }
    std::vector<std::uint8_t> expected(c.before.begin(), c.before.end());
    expected.insert(expected.end(), whole.begin(), whole.end());
    EXPECT_EQ(ReadAll(path), expected) << c.what;
    // The duplicate shares its status flags with the descriptor that was written, so it still
    // shows after the close whether O_APPEND is as it was.
    EXPECT_EQ(::fcntl(shared, F_GETFL) & O_APPEND, c.flags & O_APPEND) << c.what;
    ::close(shared);
  }
}

TEST_F(ToneWriter, GatheredWriteFailsWithTheBlockLocation) {
  // The threadsafe style starts the test program anew for the child, so SetUp runs there as well,
  // in the folder shared by the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string path = PathOf("gathered-fail.wav");
  // The child's writes are the header, then three blocks at a time, so the third write is the
  // second batch and the error carries the block location. Status 200 marks a failed open and 0 a
  // run that did not fail; neither matches the expected 101.
  EXPECT_EXIT(
      {
        static ToneFile state;
        static std::uint8_t staging[3 * 4096];
        Apply({}, state);
        SetFileName(state, path.c_str());
        PlanToneFile(state);
        if (!OpenToneFile(state)) std::_Exit(200);
        ArmIoFaults({3, ENOSPC});
        WriteToneFileGathered(state, staging, sizeof staging);
        std::_Exit(0);
      },
      testing::ExitedWithCode(101), "^Runtime error 101 at 0001:0A9E\\.\n$");
  // Nothing is left of the run: no file, no temporary.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 0);
}

TEST_F(ToneWriter, ExistingFileIsReplaced) {
  // The old content is longer than the 1194 new bytes, so a leftover tail would show in the size.
  const std::string path = PathOf("old.wav");
  { std::ofstream(path) << std::string(100000, 'x'); }
  ToneFile state;
  Apply({1, 8, 11025, 1}, state);
  SetFileName(state, path.c_str());
  PlanToneFile(state);
  ASSERT_TRUE(OpenToneFile(state));
  WriteToneFile(state, nullptr, nullptr);
  EXPECT_EQ(fs::file_size(path), 1194u);
}

TEST_F(ToneWriter, NameThatCannotBeCreated) {
  const struct {
    std::string name;
    int err;
  } cases[] = {{PathOf("missing/dir/x.wav"), ENOENT}, {"", ENOENT}, {Dir.string(), EISDIR}};
  for (const auto& c : cases) {
    ToneFile state;
    Apply({}, state);
    SetFileName(state, c.name.c_str());
    PlanToneFile(state);
    EXPECT_FALSE(OpenToneFile(state)) << c.name;
    EXPECT_FALSE(state.OutFile.IsOpen);
    EXPECT_EQ(IoResult(), 0) << "the open path reads and so clears the error";
    EXPECT_EQ(IoSystemError(), c.err);
  }
  EXPECT_FALSE(fs::exists(PathOf("missing")));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 0);
}

TEST(FileService, ErrorCodesAndClearing) {
  const struct {
    int err;
    std::uint16_t code;
  } cases[] = {{ENOSPC, 101}, {EIO, 101}, {EFBIG, 101}, {EDQUOT, 101}, {EROFS, 150}, {EBADF, 6}, {EACCES, 5}};
  const ScratchFolder scratch;
  const std::string path = (scratch / "codes.wav").string();
  for (const auto& c : cases) {
    OutputFile file;
    BindOutput(file, path.c_str());
    CreateOutput(file, 1);
    ASSERT_EQ(IoResult(), 0);
    // Fails the first write after arming; the fourth value, used below, makes the close fail
    // instead.
    ArmIoFaults({1, c.err});
    std::uint16_t written = 99;
    const char data[8] = {};
    WriteOutput(file, data, 8, written);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(IoResult(), c.code) << c.err;
    EXPECT_EQ(IoResult(), 0);
    ArmIoFaults({0, 0, false, c.err});
    CloseOutput(file);
    EXPECT_EQ(IoResult(), c.code);
  }
  // A short write without an error still counts as a failed write.
  OutputFile file;
  BindOutput(file, path.c_str());
  CreateOutput(file, 1);
  ArmIoFaults({1, 0, true});
  std::uint16_t written = 0;
  const char data[8] = {};
  WriteOutput(file, data, 8, written);
  EXPECT_EQ(written, 4);
  EXPECT_EQ(IoResult(), 101);
  CloseOutput(file);
  // After the close, writing and closing again both give 103.
  WriteOutput(file, data, 8, written);
  EXPECT_EQ(IoResult(), 103);
  CloseOutput(file);
  EXPECT_EQ(IoResult(), 103);
  DisarmIoFaults();
}

// The code is written in decimal with three digits, the location as two four-digit hex halves:
// 0x00010A2C becomes 0001:0A2C.
TEST(FatalIoError, TextFillsTheTemplate) {
  const struct {
    std::uint16_t code;
    std::uint32_t location;
    const char* text;
  } cases[] = {{5, 0x0001'0A2C, "Runtime error 005 at 0001:0A2C."},
               {103, 0x0000'ABCD, "Runtime error 103 at 0000:ABCD."},
               {0, 0, "Runtime error 000 at 0000:0000."},
               {42, 0xFFFF'0007, "Runtime error 042 at FFFF:0007."}};
  for (const auto& c : cases) {
    char text[40];
    FormatRuntimeError(c.code, c.location, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
}

// Failing runs end the process, so each runs in a death test. Through a
// name, the previous file stays as it was and nothing is left beside it;
// written in place (a descriptor of a regular file), what is left has a
// header that claims no more than the file holds.
struct Failure {
  const char* name;
  // Which write fails, counted from 1 after arming (0: none), its errno, whether it is cut short,
  // and the errno of the close.
  IoFaults fault;
  const char* file;  // nullptr: a file in the test folder
  long sizeLimit;    // > 0: a real limit on the file size (EFBIG)
  int status;
  // A regular expression over the child's whole error output, anchored at both ends.
  const char* message;
  bool inPlace;
  std::uintmax_t leftOnDisk;  // in place: the bytes the cut file holds
};

// Runs the default tone into path with the failure in place; never returns.
void RunFailing(const Failure& f, const std::string& path) {
  // Without ignoring SIGXFSZ, a write past the limit would end the process by signal before the
  // call could return EFBIG.
  if (f.sizeLimit > 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(f.sizeLimit), static_cast<rlim_t>(f.sizeLimit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  static ToneFile state;
  Apply({}, state);
  SetFileName(state, path.c_str());
  PlanToneFile(state);
  if (f.inPlace) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) std::_Exit(201);
    BindOutputDescriptor(state.OutFile, fd);
    CreateOutput(state.OutFile, 1);
    // Statuses 200 to 202 belong to a failed preparation and match no case in the table.
    if (IoResult() != 0 || !state.OutFile.Rewritable) std::_Exit(202);
  } else if (!OpenToneFile(state)) {
    std::_Exit(200);
  }
  // Armed after opening, so write 1 is the header, 2 to 23 the blocks, 24 the trailer and, in
  // place, 25 the final header.
  ArmIoFaults(f.fault);
  WriteToneFile(state, nullptr, nullptr);
  std::_Exit(0);
}

void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

// Reads a little-endian number. The top byte is widened first, since as an int a value of 0x80 or
// more would not survive the shift by 24. Four bytes must exist from at on.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

class ToneWriterFailure : public ToneWriter, public testing::WithParamInterface<Failure> {};

TEST_P(ToneWriterFailure, EndsTheProcessWithTheCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Failure& f = GetParam();
  const std::string path = f.file != nullptr ? f.file : PathOf("fail.wav");
  if (f.file == nullptr && !f.inPlace) std::ofstream(path) << "previous";
  EXPECT_EXIT(RunFailing(f, path), testing::ExitedWithCode(f.status), f.message);
  if (f.file != nullptr) return;
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir), fs::directory_iterator()), 1);
  const std::vector<std::uint8_t> left = ReadAll(path);
  if (!f.inPlace) {
    EXPECT_EQ(std::string(left.begin(), left.end()), "previous");
    return;
  }
  ASSERT_EQ(left.size(), f.leftOnDisk);
  if (left.size() < 44) return;
  EXPECT_LE(U32At(left, 4) + 8u, left.size()) << "RIFF size";
  EXPECT_LE(U32At(left, 40) + 44u, left.size()) << "data size";
  // After a failed close the final header is already in place, so it holds the real size. When the
  // final header itself fails, the file has the same 88292 bytes but still its zero sizes, so the
  // length alone cannot tell.
  const bool complete = left.size() == 88292 && f.fault.CloseErrno != 0;
  EXPECT_EQ(U32At(left, 40), complete ? 88200u : 0u);
}

// The location names the step: 0A2C header, 0A9E block, 0B12 trailer, 0B25 final header, 0B37
// close. The bytes left follow from the write number: write 5 is the fourth block, so 44 + 3 *
// 4096 remain; the short write 7 adds half a block, 2048; the trailer fails at 44 + 88200 = 88244.
// Under the 20000 limit four blocks end at 16428 and the fifth is cut at the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToneWriterFailure,
    testing::Values(
        Failure{"Header", {1, ENOSPC}, nullptr, 0, 101, "^Runtime error 101 at 0001:0A2C\\.\n$", false, 0},
        Failure{"MiddleBlock", {5, EIO}, nullptr, 0, 101, "^Runtime error 101 at 0001:0A9E\\.\n$", false, 0},
        Failure{"ShortBlock", {7, 0, true}, nullptr, 0, 101, "^Runtime error 101 at 0001:0A9E\\.\n$", false, 0},
        Failure{"Trailer", {24, EROFS}, nullptr, 0, 150, "^Runtime error 150 at 0001:0B12\\.\n$", false, 0},
        Failure{"Close", {0, 0, false, EBADF}, nullptr, 0, 6, "^Runtime error 006 at 0001:0B37\\.\n$", false, 0},
        Failure{"DevFull", {}, "/dev/full", 0, 101, "^Runtime error 101 at 0001:0A2C\\.\n$", false, 0},
        Failure{"RealSizeLimit", {}, nullptr, 20000, 101, "^Runtime error 101 at 0001:0A9E\\.\n$", false, 0},
        Failure{"InPlaceHeader", {1, ENOSPC}, nullptr, 0, 101, "^Runtime error 101 at 0001:0A2C\\.\n$", true, 0},
        Failure{"InPlaceMiddleBlock", {5, EIO}, nullptr, 0, 101, "^Runtime error 101 at 0001:0A9E\\.\n$", true,
                44 + 3 * 4096},
        Failure{"InPlaceShortBlock", {7, 0, true}, nullptr, 0, 101, "^Runtime error 101 at 0001:0A9E\\.\n$", true,
                44 + 5 * 4096 + 2048},
        Failure{"InPlaceTrailer", {24, EROFS}, nullptr, 0, 150, "^Runtime error 150 at 0001:0B12\\.\n$", true, 88244},
        Failure{"InPlaceFinalHeader", {25, EIO}, nullptr, 0, 101, "^Runtime error 101 at 0001:0B25\\.\n$", true,
                88292},
        Failure{"InPlaceClose", {0, 0, false, EBADF}, nullptr, 0, 6, "^Runtime error 006 at 0001:0B37\\.\n$", true,
                88292},
        Failure{"InPlaceRealSizeLimit", {}, nullptr, 20000, 101, "^Runtime error 101 at 0001:0A9E\\.\n$", true,
                20000}),
    [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

void ShoutingReporter(const char* text) { std::fprintf(stderr, "REPORTED <%s>\n", text); }

TEST(FatalIoErrorDeathTest, UsesTheReporterAndExitsWithTheLowByte) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text carries the whole code, 0x0165 = 357, while the exit status keeps the low byte, 0x65.
  // The reporter is set in the child, so the parent keeps its own.
  EXPECT_EXIT(
      {
        SetFatalIoReporter(ShoutingReporter);
        FatalIoError(0x0165, 0x0002'0010);
      },
      testing::ExitedWithCode(0x65), "^REPORTED <Runtime error 357 at 0002:0010\\.>\n$");
}

}  // namespace

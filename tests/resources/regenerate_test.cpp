/*
 * Runs the picture generator as a separate program, writing into a scratch folder, and compares
 * what it wrote byte for byte with the files in ORVANTA_IMAGES_DIR.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The committed pictures are the generator's output: drawing them again must
// give the very same bytes, or the files and their source have drifted.
TEST(Regenerate, GeneratorRewritesTheCommittedFilesExactly) {
  const ScratchFolder scratch;
  const fs::path out = scratch / "regenerated";
  // Both paths are quoted so that a space in either does not split it.
  const std::string command = std::string("\"") + ORVANTA_RESGEN + "\" \"" + out.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  const char* files[] = {"wave.bmp",    "wave@2x.bmp",    "sine.bmp",       "square.bmp",     "orvanta_2.ico",
                         "orvanta.png", "orvanta-64.png", "orvanta-128.png"};
  for (const char* name : files) {
    const std::vector<char> committed = ReadWholeFile(fs::path(ORVANTA_IMAGES_DIR) / name);
    // ReadWholeFile gives an empty vector for a missing file, so one absent on both sides would
    // otherwise pass as equal.
    ASSERT_FALSE(committed.empty()) << name;
    // Comparing inside EXPECT_TRUE keeps a failure to the file's name; EXPECT_EQ would print
    // bytes.
    EXPECT_TRUE(ReadWholeFile(out / name) == committed) << name << " differs";
  }
  std::size_t written = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++written;
  // With each listed file matched above, an equal count means that the generator wrote nothing
  // else.
  EXPECT_EQ(written, std::size(files));
}

}  // namespace

/*
 * Builds a temporary's name from a dot, as much of the base name as the limit leaves room for, one
 * of two marks and a random suffix that the caller draws beforehand.
 */
#include "engine/output/temporary_name.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/random.h>

#include "engine/utf8.h"

namespace {

constexpr char PartialMark[] = ".orvanta-partial-";
constexpr char PreviousMark[] = ".orvanta-old-";
static_assert(TemporaryMarkBytes == 1 + sizeof PartialMark - 1 + SuffixLetters);
// Lengths are reckoned with the partial mark, so the other must not be longer.
static_assert(sizeof PreviousMark <= sizeof PartialMark);

}  // namespace

void RandomSuffix(char (&suffix)[SuffixLetters + 1]) {
  static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[SuffixLetters] = {};
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (errno != EINTR) break;  // left as zeros: O_EXCL still decides
  }
  // A byte left at zero gives 'A', so the suffix is well formed even without random data.
  for (int i = 0; i < SuffixLetters; ++i) suffix[i] = Letters[bytes[i] % (sizeof Letters - 1)];
  suffix[SuffixLetters] = '\0';
}

bool TemporaryNameOf(const char* base, const char* suffix, std::size_t limit, char* out, TemporaryKind kind) {
  if (limit > MaxTemporaryBytes) limit = MaxTemporaryBytes;
  if (limit < TemporaryMarkBytes || std::strlen(suffix) != SuffixLetters) return false;
  // A limit of 255 leaves 255 - 24 = 231 bytes for NAME, whichever mark follows.
  const std::size_t room = limit - TemporaryMarkBytes;
  std::size_t cut = std::strlen(base);
  if (cut > room) cut = utf8::BoundaryAtOrBefore(base, room);  // no character split
  out[0] = '.';
  std::memcpy(out + 1, base, cut);
  // At the longest cut, 231, the size passed is 24: mark and suffix take 23, the terminating zero
  // one.
  std::snprintf(out + 1 + cut, MaxTemporaryBytes + 1 - 1 - cut, "%s%s",
                kind == TemporaryKind::Previous ? PreviousMark : PartialMark, suffix);
  return true;
}

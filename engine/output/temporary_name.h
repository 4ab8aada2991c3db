// The names of named temporaries: ".NAME.orvanta-partial-XXXXXX" beside
// the file they replace, and ".NAME.orvanta-old-XXXXXX" for the previous
// file while it stands aside (where the file system renames nothing over
// an existing name), so that the two are told apart.
#pragma once

#include <cstddef>

constexpr std::size_t MaxTemporaryBytes = 255;  // the longest name most file systems take
constexpr int SuffixLetters = 6;
// The bytes of a temporary's name besides NAME: the dot, the longer mark,
// the suffix.
constexpr std::size_t TemporaryMarkBytes = 1 + 17 + SuffixLetters;

// Six letters or digits from the system's random source; uniqueness is
// settled by the kernel (O_EXCL, linkat's EEXIST).
void RandomSuffix(char (&suffix)[SuffixLetters + 1]);

enum class TemporaryKind : unsigned char { Partial, Previous };

// ".NAME.orvanta-partial-" (or, for the previous file, ".NAME.orvanta-old-")
// and `suffix` for the last part of `base`; NAME is cut at a character
// boundary so that the whole stays within `limit` bytes (at most
// MaxTemporaryBytes). false when not even an empty NAME fits. out holds
// MaxTemporaryBytes + 1.
bool TemporaryNameOf(const char* base, const char* suffix, std::size_t limit, char* out,
                     TemporaryKind kind = TemporaryKind::Partial);

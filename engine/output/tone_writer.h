#pragma once

#include "engine/output/tone_file.h"

// Binds OutFile to FileName and creates it; true when the file is open.
// Reads (and so clears) the file service's last-error value.
bool OpenToneFile(ToneFile& state);

// What the user is told when the file cannot be created, by the window and
// by orvanta-cli alike.
inline constexpr char OpenFailureText[] = "Unable to open .wav file.";

// Called after every block that was written without error.
using ProgressNotification = void (*)(ToneState& state, void* context);

// Writes header, all blocks, trailer and closes the file. A failed write or
// close ends the process through FatalIoError. A file written in place
// through a name first claims its whole size (ReserveOutput), so that a
// full disk or the file-size limit ends the run before its old bytes are
// touched. A file written in place (Rewritable) starts with a header of
// zero sizes, which the real header replaces after the trailer: the
// finished file is the same.
void WriteToneFile(ToneFile& state, ProgressNotification notify, void* context);

// The same file and the same failures as WriteToneFile without progress,
// in fewer and larger writes: whole blocks are gathered in staging, which
// holds capacity bytes (from 2 * BlockSamples, the largest block, up to
// 65535), and written together.
void WriteToneFileGathered(ToneFile& state, std::uint8_t* staging, std::uint16_t capacity);

// Where each check stands, for the runtime-error text (segment:offset).
namespace WriteStep {
constexpr std::uint32_t Header = 0x0001'0A2C;
constexpr std::uint32_t Block = 0x0001'0A9E;
constexpr std::uint32_t Trailer = 0x0001'0B12;
constexpr std::uint32_t FinalHeader = 0x0001'0B25;
constexpr std::uint32_t Close = 0x0001'0B37;
}  // namespace WriteStep

// The output file service: bind a name, create (truncating) with a record
// size, write blocks of records reporting the count written, close, and a
// last-error value that reading clears. Codes follow the classic table:
//
//     3  path not found        (ENOENT, ENOTDIR, ENAMETOOLONG, empty name)
//     4  too many open files   (EMFILE, ENFILE)
//     5  access denied         (EACCES, EPERM, EISDIR, ETXTBSY, and any other
//                               reason a file cannot be created)
//     6  invalid file handle   (EBADF)
//   101  disk write error      (ENOSPC, EDQUOT, EFBIG, EIO, any other write
//                               or close failure, and a write that stores
//                               fewer bytes than asked without an error)
//   103  file not open         (write or close of a file that is not open)
//   150  disk is write-protected (EROFS)
//
// How a name is written: engine/output/file_replacement.h.
//
// One run at a time, like the program: the last-error value is one global.
#pragma once

#include <cstdint>

#include "engine/output/file_replacement.h"

// Bound to a name that the caller keeps until the file is created, or to
// a descriptor already open.
struct OutputFile {
  int Handle = -1;
  bool IsOpen = false;
  std::uint16_t RecordSize = 0;
  const char* Name = nullptr;
  int Descriptor = -1;
  Replacement Pending;  // how the name is being written
  // A regular file written in place (not through a temporary) whose start
  // can be written again: the writer puts its final header there last.
  bool Rewritable = false;
  // Written in place through a name: its old bytes stay until the first
  // write, which truncates it first unless ReserveOutput has claimed the
  // new size; then it is cut to that size (CutTo) only once the first write
  // has put its bytes (the header that claims no samples) over its start.
  bool TruncateFirst = false;
  long long CutTo = -1;
  long long Start = 0;  // offset of the file's first byte in it
  int AppendFlags = -1;  // a descriptor's status flags, O_APPEND cleared while it is written
  // On a pipe or socket the first short write (the header) is held back and
  // goes out with the next one: a reader that takes its first read for the
  // whole start of the file, and cannot seek back on a pipe, then sees it.
  bool HoldStart = false;
  std::uint8_t Held[64] = {};
  std::uint8_t HeldSize = 0;
};

namespace IoCode {
constexpr std::uint16_t PathNotFound = 3;
constexpr std::uint16_t TooManyOpenFiles = 4;
constexpr std::uint16_t AccessDenied = 5;
constexpr std::uint16_t InvalidHandle = 6;
constexpr std::uint16_t DiskWriteError = 101;
constexpr std::uint16_t FileNotOpen = 103;
constexpr std::uint16_t WriteProtected = 150;
}  // namespace IoCode

// Binds the file variable to a name in the system's character set (UTF-8),
// given to the system byte for byte, of
// any length; the caller keeps it until the file is created. Creating the
// file writes a temporary that closing renames over the name (see
// file_replacement.h), so a failed or killed run never leaves a cut file
// under the name; any failure removes the temporary. Where the name must
// be written in place, the file is Rewritable.
void BindOutput(OutputFile& file, const char* name);
// Binds the file variable to a descriptor that is already open for writing,
// such as standard output; closing the file closes it. A regular file open
// for appending is written from its end, with O_APPEND cleared meanwhile
// so that its header can be written again at the offset where it began;
// where O_APPEND cannot be cleared (an append-only file), creating fails.
void BindOutputDescriptor(OutputFile& file, int descriptor);
// Creates or truncates the bound file for writing; closes it first if open.
void CreateOutput(OutputFile& file, std::uint16_t recordSize);
// A file written in place through a name (WriteWay::InPlace) keeps its
// old bytes until `bytes`, the new file's exact size, is claimed: disk
// space and the file-size limit; a failure (101) leaves the old file whole.
// Where every overwritten block needs new space (copy on write) nothing
// can be claimed over the old bytes: the free space is checked, but the
// disk may still fill during the run. Elsewhere nothing happens.
void ReserveOutput(OutputFile& file, std::uint64_t bytes);
// Writes count records; written receives the records actually stored.
void WriteOutput(OutputFile& file, const void* buffer, std::uint16_t count, std::uint16_t& written);
// Writes count records again at the very start of a Rewritable file (it
// counts as a write for the failures below): the last write, after which
// the file is complete, so that from then on until CloseOutput returns a
// clean-up signal ends the process with 0.
void RewriteOutputStart(OutputFile& file, const void* buffer, std::uint16_t count, std::uint16_t& written);
// Closes the file; a temporary then takes the name. From the moment the
// file is complete under its name (or, for a descriptor, written out) until
// this returns, a clean-up signal ends the process with 0 (signal_cleanup.h).
void CloseOutput(OutputFile& file);

// The code of the last failure, 0 if none; reading clears it.
std::uint16_t IoResult();
// The system's errno behind the last failure (not cleared), for messages.
int IoSystemError();

// How a file name is written: the design of engine/output in one place.
// (The rules as users see them are orvanta-cli's --help, which the manual
// page is made from.)
//
// The name. The caller keeps it, in one buffer, until the file is created;
// it goes from there to the kernel and is never copied whole. The kernel
// resolves it first (open with O_PATH), with its own rules for links
// (fs.protected_symlinks) and permissions, exactly as for a plain
// open(name, O_WRONLY | O_CREAT). The folder that holds the file is then
// found by descriptors (name_walk.h). Whatever the walk finds must be the
// very file the kernel resolved; when it is not (someone renamed, replaced,
// made or removed a file meanwhile), the whole resolution starts again, a
// few times, and then fails (EAGAIN). What is no race (a name the walk
// cannot hold, a refusal) fails at once with its own error. Nothing is
// ever truncated on the strength of a resolution that changed.
//
// The ways of writing (Replacement::Way), tried in this order for a
// regular file or a new name (the fallback ladder, OpenReplacing):
// - Unnamed: where the filesystem has unnamed temporaries (O_TMPFILE:
//   ext4, xfs, btrfs, tmpfs), the data goes to one in the target's folder,
//   which is linked in under a random name only once complete, and renamed
//   over the name at once. Where it cannot be linked (no /proc, and a
//   kernel that wants a capability for AT_EMPTY_PATH) its bytes are copied
//   to a named temporary instead. A kill leaves nothing, except SIGKILL in
//   the moment between the link and the rename: a complete named temporary.
// - Named: elsewhere (NFS, vfat, FUSE, some overlays) a temporary
//   ".NAME.orvanta-partial-XXXXXX", mode 0600, stands beside the name; a
//   name longer than the file system takes is cut shorter. Every signal
//   whose default action ends the process removes it (signal_cleanup.h);
//   SIGKILL and a crash that the kernel ends without a handler leave it.
// - InPlace (Replacement::Why says why): where a rename cannot replace the
//   name, or the replacement could not keep what the old file has, the
//   file itself is written, as a plain writer would, after every check.
//   Its old bytes stay until the writer has claimed the new size
//   (ReserveOutput), so a full disk keeps them (on a copy-on-write file
//   system only as far as its free space says); the writer then puts a
//   header that claims no samples over the old one, the file is cut to
//   the new size, and the real header goes last.
// - Plain: devices, FIFOs, terminals, sockets: written as they are.
//
// Where the file system renames nothing over an existing name (EEXIST),
// the finished temporary takes the name in two steps (step_aside.h).
// The ladder's questions to the file system and to the kernel's policy
// are file_system_probes.h and kernel_policy.h.
//
// What the old file had, the replacement keeps: owner and group (or it is
// written in place), the mode (less the set-id bits a write clears), the
// access ACL and the user.* attributes (carried_metadata.h), checked on the
// temporary before a byte is written. A call that would change nothing is
// not made, and ENOSYS or EOPNOTSUPP from one means that the file system
// keeps no such thing. A temporary is closed to others while it is written
// (0600, its ACL mask empty) and gets the final mode and ACL only once
// complete. A new file gets what the kernel gives any writer's.
//
// Durability: a temporary that replaces a non-empty file is flushed to the
// disk (fsync) before the rename, so that a power cut leaves the old file
// or the new one. A new name is not flushed.
//
// A failed write or close removes the temporary. A rename that fails after
// the close (the filesystem remounted read-only in between) is reported
// (150), and its removal fails as well: the temporary stays.
//
// State: everything a run needs lives in the Replacement that the caller
// owns; no buffer is static, nothing is allocated.
#pragma once

#include <cstddef>
#include <sys/types.h>

#include "engine/output/carried_metadata.h"
#include "engine/output/name_walk.h"
#include "engine/output/temporary_name.h"

enum class WriteWay : unsigned char { Plain, InPlace, Unnamed, Named };

// Why a file is written in place rather than replaced.
enum class InPlaceReason : unsigned char {
  None,
  MountPoint,          // the name is a mount (a bind-mounted file)
  StickyFolder,        // another user's file in a sticky folder
  AppendOnlyFolder,    // no name in the folder can be removed or renamed over
  NewInAppendOnlyFolder,  // a new name there, made (empty) before its header
  NoNewNames,          // the folder takes no new files
  OwnerNotKept,        // an owner or group the user may not give away
  AttributesNotKept,   // an attribute or ACL the temporary would not take
  AttributesDoNotFit,  // attributes beyond what a replacement carries
  AttributesUnreadable,
  MagicLink,           // a link in /proc that stands for an open file (/proc/self/fd/N)
  DanglingLink,        // a new file made through a link to a name that did not exist
};

// Why a named file goes in place rather than through a temporary, as the
// programs' warning says it ("... is written in place, as <this>"); nullptr
// where a plain writer's file is written as such (an open file reached
// through /proc, a dangling link's new file).
const char* InPlaceReasonText(InPlaceReason why);
// The warning's sentence after the name, with %s for the reason.
inline constexpr char InPlaceWarning[] =
    "is written in place, as %s; if the run is cut short, the file is left with a header that claims no samples";

// What the programs say, after the name, where the previous file was left
// aside (Replacement::Aside), with %s for its name.
inline constexpr char PreviousLeftText[] = "the previous file is left as %s";

struct Replacement {
  WriteWay Way = WriteWay::Plain;
  InPlaceReason Why = InPlaceReason::None;  // set when Way is InPlace
  bool Linked = false;            // Temporary names a file in Folder now
  bool Existed = false;           // the temporary replaces a file whose owner it keeps
  bool SyncBeforeRename = false;  // the file replaced is not empty
  int Folder = -1;                // descriptor of the target's folder, while a temporary is used
  mode_t Mode = 0;                // the finished temporary's mode
  uid_t Owner = 0;                // the replaced file's owner and group (Existed)
  gid_t Group = 0;
  char Target[MaxNameBytes + 1] = {};           // the name to replace, within Folder
  char Temporary[MaxTemporaryBytes + 1] = {};   // the temporary's name, within Folder
  // Where the file system renames nothing over a name: the previous file's
  // name in Folder where it was left aside (not removed once the new file
  // took the name, or not put back when it could not), else "".
  char Aside[MaxTemporaryBytes + 1] = {};
  CarriedAttributes Carried;                    // given to the finished temporary
  char PathText[MaxPathBytes];                  // the walk's folder parts and link texts
  char AttributeNames[AttributeListBytes];      // the old file's attribute list
};

// Opens `path` (kept by the caller until this returns) for writing;
// returns the descriptor, or -1 with `err` set to the reason. Nothing is
// written or truncated.
int OpenReplacing(const char* path, Replacement& replacement, int& err);

// The complete file, still open as `fd`, gets its final mode, ACL and
// attributes, reaches the disk when it replaces a non-empty file, and an
// unnamed one is linked in under a random name (or copied to a named one,
// which then takes fd's place, the old fd closed); 0 or the errno.
int SealReplacement(Replacement& replacement, int& fd);

// Renames the closed temporary over the target; returns 0 or the errno.
// On failure the temporary is removed (when the system lets it), and the
// previous file is under the name unless Aside names where it is.
int FinishReplacing(Replacement& replacement);

// Removes the temporary, if any, leaving the target as it was.
void AbandonReplacing(Replacement& replacement);

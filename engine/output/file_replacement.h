// How a file name is written: the design of engine/output in one place.
// (The rules as users see them are orvanta-cli's --help, which the manual
// page is made from.)
//
// The name. The caller keeps it, in one buffer, until the file is created;
// it goes from there to the kernel and is never copied whole. The kernel
// resolves it first (open with O_PATH), with its own rules for links
// (fs.protected_symlinks) and permissions, exactly as for a plain
// open(name, O_WRONLY | O_CREAT). The folder that holds the file is then
// found by descriptors: the folder part of the name is opened, the entry is
// looked at without following it, and an ordinary link is read and its
// text resolved again relative to the folder that holds it, one link at a
// time (so a target whose full path is longer than the system's path limit
// is found all the same). Magic links in the folder part (/proc/self/cwd,
// /dev/fd/N/..., /proc/PID/root/...) are plain folders to this walk; a
// magic link as the last part (/dev/stdout, /proc/self/fd/N) is an open
// file, not a place in a folder, and is written as a plain writer would.
// Whatever the walk finds must be the very file the kernel resolved;
// when it is not (someone renamed, replaced or made a file meanwhile), the
// whole resolution starts again, a few times, and then fails (EAGAIN).
// Nothing is ever truncated on the strength of a resolution that changed.
//
// The ways of writing (Replacement::Way):
// - Unnamed: where the filesystem has unnamed temporaries (O_TMPFILE:
//   ext4, xfs, btrfs, tmpfs), the data goes to one in the target's folder,
//   which is linked in under a random name only once complete and closed
//   without error, and renamed over the name at once. A killed process,
//   SIGKILL included, leaves nothing.
// - Named: elsewhere (NFS, vfat, some overlays) a temporary
//   ".NAME.orvanta-partial-XXXXXX", mode 0600, stands beside the name.
//   Every signal whose default action ends the process removes it
//   (RemoveTemporaryOnSignals); SIGKILL and a crash that the kernel ends
//   without a signal handler cannot, and leave it.
// - InPlace: where a rename cannot replace the name, or the replacement
//   could not keep what the old file has, the file itself is written, as a
//   plain writer would, after every check: a mount point (decided by the
//   mount the name belongs to, statx STATX_MNT_ID / STATX_ATTR_MOUNT_ROOT,
//   never by device numbers, which differ between an overlay's files and
//   its folders); another user's file in a sticky folder; a folder that
//   takes no new names; an owner or group the user may not give away; a
//   file whose attributes cannot be read or do not fit the Replacement; a
//   magic link to a file. The writer then puts a header that claims no
//   samples first and the real one last, so a cut file never looks whole.
// - Plain: devices, FIFOs, terminals, sockets: written as they are.
//
// What the old file had, the replacement keeps: owner and group (or it is
// written in place), the mode, the access ACL and the user.* extended
// attributes, copied as the kernel stores them (the ACL's bytes are its
// system.posix_acl_access attribute) and checked on the temporary before a
// byte is written. A temporary is closed to others while it is written
// (0600, its ACL mask empty) and gets the final mode and ACL only once
// complete. A new file gets what the kernel gives any writer's: an unnamed
// temporary is created with 0666 and the kernel applies the umask or the
// folder's default ACL; a named one gets the same, computed from the
// folder's default ACL or the umask.
//
// A failed write or close removes the temporary. A rename that fails after
// the close (the filesystem remounted read-only in between) is reported
// (150), and its removal fails as well: the temporary stays.
//
// State: everything a run needs lives in the Replacement that the caller
// owns; no buffer is static, nothing is allocated. The signal handler
// finds the Replacement being written through one pointer, changed only
// while the removal signals are blocked in the writing thread
// (pthread_sigmask). Temporary names come from getrandom.
#pragma once

#include <cstddef>
#include <sys/types.h>

constexpr std::size_t MaxNameBytes = 255;    // one component of a path
constexpr std::size_t MaxPathBytes = 4096;   // a path, or a link's text, with its NUL
constexpr std::size_t CarriedBytes = 8192;   // the attributes a replacement carries

enum class WriteWay : unsigned char { Plain, InPlace, Unnamed, Named };

struct Replacement {
  WriteWay Way = WriteWay::Plain;
  bool NamedOnly = false;                 // test seam: never use an unnamed temporary
  bool Linked = false;                    // Temporary names a file in Folder now
  bool Existed = false;                   // replacing a file: keep what it had
  int Folder = -1;                        // descriptor of the target's folder
  mode_t Mode = 0;                        // the finished file's mode
  char Target[MaxNameBytes + 1] = {};     // the name to replace, within Folder
  char Temporary[MaxNameBytes + 1] = {};  // the temporary's name, within Folder
  // Attributes to give the finished file: records of a NUL-terminated
  // name, a 4-byte size in host order and the value.
  std::size_t CarriedSize = 0;
  char Carried[CarriedBytes];
  char Walk[MaxPathBytes];  // the folder part or the link text being resolved
};

// Opens `path` (kept by the caller until this returns) for writing;
// returns the descriptor, or -1 with `err` set to the reason. Nothing is
// written or truncated before the way of writing is settled.
int OpenReplacing(const char* path, Replacement& replacement, int& err);

// The complete file, still open as `fd`, gets its final mode, ACL and
// attributes, and an unnamed one is linked in under a random name;
// 0 or the errno.
int SealReplacement(Replacement& replacement, int fd);

// Renames the closed temporary over the target; returns 0 or the errno.
// On failure the temporary is removed (when the system lets it).
int FinishReplacing(Replacement& replacement);

// Removes the temporary, if any, leaving the target as it was.
void AbandonReplacing(Replacement& replacement);

// Every signal whose default action ends the process, and whose action is
// still the default, removes the temporary being written and then ends
// the process by the same signal, so that its parent sees the usual
// status. Called on the thread that writes, before any other thread starts.
void RemoveTemporaryOnSignals();

// ".NAME.orvanta-partial-" and `suffix` for the last part of `target`; NAME
// is cut at a character boundary so the whole stays within 255 bytes. out
// holds MaxNameBytes + 1.
void TemporaryNameOf(const char* base, const char* suffix, char* out);

// What a replaced file keeps of the old one, and what a new file gets:
// the mode, the access ACL (as the kernel stores it, the bytes of its
// system.posix_acl_access attribute) and the user.* attributes.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr std::size_t CarriedBytes = 8192;  // the attributes a replacement carries
constexpr std::size_t AttributeListBytes = 4096;
constexpr std::size_t AclBytes = 4 + 8 * 511;  // the stored form of an ACL of up to 511 entries

extern const char* const AccessAcl;   // "system.posix_acl_access"
extern const char* const DefaultAcl;  // "system.posix_acl_default"

// Attributes as records: a NUL-terminated name, a 4-byte size in host
// order, the value. Every record is whole or absent.
struct CarriedAttributes {
  std::size_t Size = 0;
  char Bytes[CarriedBytes];

  // Appends one record; false (and nothing appended) when it does not fit.
  // `value` may already stand where the value goes.
  bool Append(const char* name, const void* value, std::size_t size);
  // Gives `fd` every attribute; 0 or the errno of the first refusal.
  int ApplyTo(int fd) const;
  bool Has(const char* name) const;
};

enum class Collected {
  All,        // every user.* attribute and the ACL, byte for byte
  DoNotFit,   // more than CarriedBytes
  Unreadable, // the system refused to list or read one
};

// Reads the open file's ACL and user.* attributes into `out`; `names` is
// room for their list. A file system that keeps no attributes has none.
Collected CollectAttributes(int file, CarriedAttributes& out, char (&names)[AttributeListBytes]);

// What the kernel gives a new file made with mode 0666 in a folder whose
// default ACL is `defaultAcl` (`size` bytes, 0 for none): that ACL cut by
// the mode, or 0666 less `umask`. Returns the mode; `acl` receives the
// access ACL when the result needs more than the mode bits, else
// aclSize is 0.
mode_t NewFileAccess(const unsigned char* defaultAcl, std::size_t size, mode_t umask, unsigned char (&acl)[AclBytes],
                     std::size_t& aclSize);

// The mode a write leaves: without CAP_FSETID the set-user-id bit goes,
// and the set-group-id bit with group execution.
mode_t AfterAWrite(mode_t mode, bool mayKeepSetId);

// The process's umask, read without changing it (other threads may be
// creating files meanwhile).
mode_t CurrentUmask();

// An owner, mode or attribute call answered so by a file system that
// keeps no such thing (FUSE vfat, exFAT).
inline bool NotKeptHere(int err) { return err == ENOSYS || err == EOPNOTSUPP; }

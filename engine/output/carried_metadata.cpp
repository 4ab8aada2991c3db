#include "engine/output/carried_metadata.h"

#include <fcntl.h>
#include <cstring>
#include <endian.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

const char* const AccessAcl = "system.posix_acl_access";
const char* const DefaultAcl = "system.posix_acl_default";

namespace {

// One entry of the kernel's stored form of a POSIX ACL, after a 4-byte
// version: little-endian, as the kernel keeps it.
struct [[gnu::packed]] AclEntry {
  std::uint16_t Tag;
  std::uint16_t Perm;
  std::uint32_t Id;
};
static_assert(sizeof(AclEntry) == 8);
constexpr std::size_t AclHead = 4;
constexpr std::uint16_t AclUserObj = 0x01, AclGroupObj = 0x04, AclMask = 0x10, AclOther = 0x20;

bool CarriedName(const char* name) { return std::strncmp(name, "user.", 5) == 0 || std::strcmp(name, AccessAcl) == 0; }

// Walks the records: `visit(name, value, size)` until it returns true.
template <class Visit>
bool EachRecord(const CarriedAttributes& a, Visit visit) {
  for (std::size_t at = 0; at < a.Size;) {
    const char* name = a.Bytes + at;
    const std::size_t nameSize = std::strlen(name) + 1;
    std::uint32_t size = 0;
    std::memcpy(&size, a.Bytes + at + nameSize, sizeof size);
    if (visit(name, a.Bytes + at + nameSize + sizeof size, size)) return true;
    at += nameSize + sizeof size + size;
  }
  return false;
}

}  // namespace

bool CarriedAttributes::Append(const char* name, const void* value, std::size_t size) {
  const std::size_t nameSize = std::strlen(name) + 1;
  const std::uint32_t stored = static_cast<std::uint32_t>(size);
  if (stored != size || nameSize + sizeof stored > CarriedBytes - Size ||
      size > CarriedBytes - Size - nameSize - sizeof stored)
    return false;
  char* at = Bytes + Size;
  std::memmove(at + nameSize + sizeof stored, value, size);
  std::memcpy(at, name, nameSize);
  std::memcpy(at + nameSize, &stored, sizeof stored);
  Size += nameSize + sizeof stored + size;
  return true;
}

int CarriedAttributes::ApplyTo(int fd) const {
  int err = 0;
  EachRecord(*this, [&](const char* name, const char* value, std::uint32_t size) {
    if (::fsetxattr(fd, name, value, size, 0) == 0) return false;
    err = errno;
    return true;
  });
  return err;
}

bool CarriedAttributes::Has(const char* wanted) const {
  return EachRecord(*this, [&](const char* name, const char*, std::uint32_t) { return std::strcmp(name, wanted) == 0; });
}

Collected CollectAttributes(int file, CarriedAttributes& out, char (&names)[AttributeListBytes]) {
  out.Size = 0;
  const ssize_t listed = ::flistxattr(file, names, sizeof names);
  if (listed < 0) {
    if (errno == ENOTSUP || errno == ENOSYS) return Collected::All;  // none kept here, none to carry
    return errno == ERANGE ? Collected::DoNotFit : Collected::Unreadable;
  }
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    const char* name = names + at;
    if (!CarriedName(name)) continue;
    // The value is read straight to where its record puts it; Append then
    // checks the whole record against the buffer.
    const std::size_t head = std::strlen(name) + 1 + sizeof(std::uint32_t);
    if (head > CarriedBytes - out.Size) return Collected::DoNotFit;
    char* value = out.Bytes + out.Size + head;
    const std::size_t room = CarriedBytes - out.Size - head;
    // With no room, a read would only ask for the size: ask for it plainly.
    const ssize_t size = room > 0 ? ::fgetxattr(file, name, value, room) : ::fgetxattr(file, name, nullptr, 0);
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno == ERANGE ? Collected::DoNotFit : Collected::Unreadable;
    }
    if (static_cast<std::size_t>(size) > room) return Collected::DoNotFit;
    if (!out.Append(name, value, static_cast<std::size_t>(size))) return Collected::DoNotFit;
  }
  return Collected::All;
}

mode_t NewFileAccess(const unsigned char* defaultAcl, std::size_t size, mode_t umask, unsigned char (&acl)[AclBytes],
                     std::size_t& aclSize) {
  aclSize = 0;
  const mode_t plain = 0666 & ~umask;
  if (defaultAcl == nullptr || size < AclHead || size > AclBytes || (size - AclHead) % sizeof(AclEntry) != 0)
    return plain;
  const std::size_t count = (size - AclHead) / sizeof(AclEntry);
  std::memcpy(acl, defaultAcl, size);
  mode_t mode = 0;
  std::size_t group = count, mask = count;
  for (std::size_t i = 0; i < count; ++i) {
    AclEntry e{};
    std::memcpy(&e, acl + AclHead + i * sizeof e, sizeof e);
    const std::uint16_t tag = le16toh(e.Tag);
    const auto perm = static_cast<std::uint16_t>(le16toh(e.Perm) & 06);  // the file is made 0666: no x
    if (tag == AclUserObj) mode |= static_cast<mode_t>(perm) << 6;
    if (tag == AclOther) mode |= perm;
    if (tag == AclUserObj || tag == AclOther) e.Perm = htole16(perm);
    if (tag == AclGroupObj) group = i;
    if (tag == AclMask) mask = i;
    std::memcpy(acl + AclHead + i * sizeof e, &e, sizeof e);
  }
  // The mask, or without one the owning group, takes the group's part.
  const std::size_t groupClass = mask < count ? mask : group;
  if (groupClass == count) return plain;  // not an ACL the kernel would keep
  AclEntry e{};
  std::memcpy(&e, acl + AclHead + groupClass * sizeof e, sizeof e);
  const auto groupPerm = static_cast<std::uint16_t>(le16toh(e.Perm) & 06);
  e.Perm = htole16(groupPerm);
  std::memcpy(acl + AclHead + groupClass * sizeof e, &e, sizeof e);
  // Three entries are the mode bits alone; more need the ACL.
  if (count > 3) aclSize = size;
  return mode | (static_cast<mode_t>(groupPerm) << 3);
}

mode_t AfterAWrite(mode_t mode, bool mayKeepSetId) {
  if (mayKeepSetId) return mode;
  mode &= ~static_cast<mode_t>(S_ISUID);
  if ((mode & S_IXGRP) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  return mode;
}

mode_t CurrentUmask() {
  // Read with plain calls: nothing is allocated while a file is made.
  const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (status >= 0) {
    char text[4096];
    const ssize_t n = ::read(status, text, sizeof text - 1);
    ::close(status);
    text[n > 0 ? n : 0] = '\0';
    if (const char* at = std::strstr(text, "\nUmask:")) {
      at += 7;
      while (*at == ' ' || *at == '\t') ++at;
      mode_t mask = 0;
      int digits = 0;
      for (; *at >= '0' && *at <= '7'; ++at, ++digits) mask = mask * 8 + static_cast<mode_t>(*at - '0');
      if (digits > 0) return mask & 0777;
    }
  }
  // Without /proc: the old way, which changes it for a moment.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// What a new file gets from a folder's default ACL and the umask, what a
// write leaves of the set-id bits, and the carried records' bounds.
#include "engine/output/carried_metadata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An ACL in the kernel's stored form: version 2, then tag, perm, id, each
// little-endian.
struct Entry {
  std::uint16_t tag, perm;
  std::uint32_t id;
};
constexpr std::uint16_t UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20;
constexpr std::uint32_t Nobody = 0xFFFFFFFF;

std::vector<unsigned char> Acl(const std::vector<Entry>& entries) {
  std::vector<unsigned char> bytes = {2, 0, 0, 0};
  for (const Entry& e : entries) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<unsigned char>(e.tag >> (8 * i)));
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<unsigned char>(e.perm >> (8 * i)));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(e.id >> (8 * i)));
  }
  return bytes;
}

TEST(NewFileAccess, FromTheDefaultAclOrTheUmask) {
  const struct {
    const char* what;
    std::vector<unsigned char> folder;  // its default ACL, empty for none
    mode_t umask;
    mode_t mode;
    std::vector<unsigned char> acl;  // the new file's access ACL, empty when the mode says all
  } cases[] = {
      {"no default ACL, umask 022", {}, 022, 0644, {}},
      {"no default ACL, umask 077", {}, 077, 0600, {}},
      {"no default ACL, umask 0", {}, 0, 0666, {}},
      // Without a mask entry the owning group's entry is the group class;
      // a default ACL, not the umask, decides.
      {"no mask entry", Acl({{UserObj, 7, Nobody}, {GroupObj, 5, Nobody}, {Other, 1, Nobody}}), 077, 0640, {}},
      // Named users and groups keep their entries; the file's 0666 takes the
      // execute bits from the owner, the mask and the others.
      {"named user and group",
       Acl({{UserObj, 7, Nobody}, {User, 7, 65534}, {GroupObj, 5, Nobody}, {Group, 6, 100}, {Mask, 7, Nobody},
            {Other, 5, Nobody}}),
       022, 0664,
       Acl({{UserObj, 6, Nobody}, {User, 7, 65534}, {GroupObj, 5, Nobody}, {Group, 6, 100}, {Mask, 6, Nobody},
            {Other, 4, Nobody}})},
      {"a narrow mask",
       Acl({{UserObj, 6, Nobody}, {User, 6, 1000}, {GroupObj, 6, Nobody}, {Mask, 4, Nobody}, {Other, 0, Nobody}}), 0,
       0640, Acl({{UserObj, 6, Nobody}, {User, 6, 1000}, {GroupObj, 6, Nobody}, {Mask, 4, Nobody}, {Other, 0, Nobody}})},
      {"not an ACL: cut short", {2, 0, 0, 0, 1, 0, 7}, 027, 0640, {}},
  };
  for (const auto& c : cases) {
    unsigned char acl[AclBytes] = {};
    std::size_t aclSize = 99;
    const mode_t mode = NewFileAccess(c.folder.empty() ? nullptr : c.folder.data(), c.folder.size(), c.umask, acl, aclSize);
    EXPECT_EQ(mode, c.mode) << c.what;
    EXPECT_EQ(std::vector<unsigned char>(acl, acl + aclSize), c.acl) << c.what;
  }
}

TEST(AfterAWrite, ClearsTheSetIdBitsAsTheKernelDoes) {
  const struct {
    mode_t before, after;
  } cases[] = {{04755, 0755}, {06755, 0755}, {02745, 02745}, {02755, 0755}, {0644, 0644}, {01777, 01777}};
  for (const auto& c : cases) {
    EXPECT_EQ(AfterAWrite(c.before, false), c.after) << std::oct << c.before;
    EXPECT_EQ(AfterAWrite(c.before, true), c.before) << std::oct << c.before << " with CAP_FSETID";
  }
}

// A record is the name with its NUL, a 4-byte size and the value: "user.Z"
// with 8181 bytes fills the 8192 exactly; one byte more does not fit, and
// nothing of it is appended.
TEST(CarriedAttributes, RecordsAreWholeOrAbsent) {
  const std::string fits(CarriedBytes - 7 - 4, 'z');
  const struct {
    std::size_t first;   // bytes of user.Z's value
    bool firstFits;
    bool secondFits;     // then user.A = "hello-A"
  } cases[] = {{fits.size(), true, false}, {fits.size() + 1, false, true}, {CarriedBytes - 2 * 11 - 7, true, true},
               {CarriedBytes - 2 * 11 - 6, true, false}};
  for (const auto& c : cases) {
    CarriedAttributes a;
    const std::string value(c.first, 'z');
    EXPECT_EQ(a.Append("user.Z", value.data(), value.size()), c.firstFits) << c.first;
    const std::size_t before = a.Size;
    EXPECT_EQ(a.Append("user.A", "hello-A", 7), c.secondFits) << c.first;
    EXPECT_EQ(a.Size, before + (c.secondFits ? 18 : 0));
    EXPECT_LE(a.Size, CarriedBytes);
    EXPECT_EQ(a.Has("user.A"), c.secondFits);
    EXPECT_EQ(a.Has("user.Z"), c.firstFits);
  }
}

}  // namespace

/*
 * Counts live handles by looking up each number from 1 to just below kStockBase in the object
 * table and sorting what it finds by kind. Both overloads walk the table anew, so a test compares
 * counts taken before and after.
 */
#include "tests/support/live_handles.h"

#include <array>
#include <variant>

#include "platform/object_table.h"

namespace {

using namespace platform_detail;

// Counts per kind over every handle the table can give out.
std::array<int, 4> Count() {
  // Indexed by HandleKind: a fifth kind would need a longer array.
  std::array<int, 4> live{};
  for (int handle = 1; handle < kStockBase; ++handle) {
    const Object* object = FindObject(HANDLE16(handle));
    if (object == nullptr) continue;
    if (const auto* dc = std::get_if<DeviceContext>(object)) {
      if (dc->kind == DeviceContext::Kind::Window) ++live[int(HandleKind::WindowDC)];
      if (dc->kind == DeviceContext::Kind::Memory) ++live[int(HandleKind::MemoryDC)];
    } else if (std::holds_alternative<PenObject>(*object)) {
      ++live[int(HandleKind::Pen)];
    } else if (std::holds_alternative<BitmapObject>(*object)) {
      ++live[int(HandleKind::Bitmap)];
    }
  }
  return live;
}

}  // namespace

int LiveHandles(HandleKind kind) { return Count()[int(kind)]; }

int LiveHandles() {
  int total = 0;
  for (int count : Count()) total += count;
  return total;
}

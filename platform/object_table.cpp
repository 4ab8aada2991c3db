#include "platform/object_table.h"

#include <array>
#include <unordered_map>

namespace platform_detail {

namespace {

struct Entry {
  Object object;
  bool counted;
  HandleKind kind;
};

struct Table {
  std::unordered_map<HANDLE16, Entry> entries;
  HANDLE16 next = 1;
  std::array<int, 4> live{};

  Table() {
    auto stock = [this](HANDLE16 handle, Object object) {
      entries.emplace(handle, Entry{std::move(object), false, HandleKind::Pen});
    };
    stock(kStockBase + WHITE_BRUSH, BrushObject{StockWhite});
    stock(kStockBase + LTGRAY_BRUSH, BrushObject{StockLightGrey});
    stock(kStockBase + GRAY_BRUSH, BrushObject{StockGrey});
    stock(kStockBlackPen, PenObject{PS_SOLID, 1, 0x000000});
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    stock(kStockBitmap, BitmapObject{one, 1});
    stock(kArrowCursor, CursorObject{IDC_ARROW});
    stock(kWaitCursor, CursorObject{IDC_WAIT});
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

bool IsStock(HANDLE16 handle) { return handle >= kStockBase; }

HANDLE16 AddObject(Object object) {
  Table& table = TheTable();
  // Handles are reused only after the whole range has gone round once, so a
  // stale handle rarely names a new object.
  for (int tries = 0; tries < kStockBase; ++tries) {
    HANDLE16 handle = table.next;
    table.next = table.next + 1 >= kStockBase ? 1 : table.next + 1;
    if (!table.entries.count(handle)) {
      table.entries.emplace(handle, Entry{std::move(object), false, HandleKind::Pen});
      return handle;
    }
  }
  return 0;
}

HANDLE16 AddCounted(Object object, HandleKind kind) {
  HANDLE16 handle = AddObject(std::move(object));
  if (handle) {
    Entry& entry = TheTable().entries.at(handle);
    entry.counted = true;
    entry.kind = kind;
    ++TheTable().live[int(kind)];
  }
  return handle;
}

void RemoveObject(HANDLE16 handle) {
  Table& table = TheTable();
  if (IsStock(handle)) return;
  auto it = table.entries.find(handle);
  if (it == table.entries.end()) return;
  if (it->second.counted) --table.live[int(it->second.kind)];
  table.entries.erase(it);
}

Object* FindObject(HANDLE16 handle) {
  if (!handle) return nullptr;
  auto& entries = TheTable().entries;
  auto it = entries.find(handle);
  return it == entries.end() ? nullptr : &it->second.object;
}

bool IsSelected(HANDLE16 handle) {
  for (auto& [key, entry] : TheTable().entries) {
    if (auto* dc = std::get_if<DeviceContext>(&entry.object)) {
      if (dc->pen == handle || dc->bitmap == handle) return true;
    }
  }
  return false;
}

}  // namespace platform_detail

int LiveHandles(HandleKind kind) { return platform_detail::TheTable().live[int(kind)]; }

int LiveHandles() {
  int total = 0;
  for (int count : platform_detail::TheTable().live) total += count;
  return total;
}

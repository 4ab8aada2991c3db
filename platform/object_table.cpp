/*
 * Keeps the objects behind handles in one map for the whole process, filled with the stock objects
 * on first use. New objects get numbers below kStockBase, and removal skips the stock ones. A
 * pointer from FindObject stays valid while other entries are added or removed, until its own
 * entry goes.
 */
#include "platform/object_table.h"

#include <unordered_map>

namespace platform_detail {

namespace {

struct Table {
  std::unordered_map<HANDLE16, Object> entries;
  HANDLE16 next = 1;

  Table() {
    auto stock = [this](HANDLE16 handle, Object object) {
      entries.emplace(handle, std::move(object));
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
    // Wraps from 0xFEFF to 1, passing over 0, which means no handle, and the stock range. The loop
    // has enough tries to visit each number, so 0 is returned only when all are taken.
    table.next = table.next + 1 >= kStockBase ? 1 : table.next + 1;
    if (!table.entries.count(handle)) {
      table.entries.emplace(handle, std::move(object));
      return handle;
    }
  }
  return 0;
}

void RemoveObject(HANDLE16 handle) {
  Table& table = TheTable();
  if (IsStock(handle)) return;
  table.entries.erase(handle);
}

Object* FindObject(HANDLE16 handle) {
  if (!handle) return nullptr;
  auto& entries = TheTable().entries;
  auto it = entries.find(handle);
  return it == entries.end() ? nullptr : &it->second;
}

// Walks the whole table, since a pen or bitmap keeps no record of the DCs that hold it.
bool IsSelected(HANDLE16 handle) {
  for (auto& [key, object] : TheTable().entries) {
    if (auto* dc = std::get_if<DeviceContext>(&object)) {
      if (dc->pen == handle || dc->bitmap == handle) return true;
    }
  }
  return false;
}

}  // namespace platform_detail

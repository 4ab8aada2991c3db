#include "platform/resource_store.h"

#include <QBuffer>
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <map>
#include <string>

#include "platform/object_table.h"

using namespace platform_detail;

namespace {

std::string Key(const char* name) {
  std::string key = name ? name : "";
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return key;
}

struct Resources {
  std::map<std::string, QByteArray> bitmaps;
  std::map<std::string, QByteArray> icons;
  std::map<std::string, const DialogTemplate*> dialogs;
};

Resources& Store() {
  static Resources resources;
  return resources;
}

// A name given as a small number (a resource id) names nothing here.
bool IsName(const char* name) { return reinterpret_cast<std::uintptr_t>(name) > 0xFFFF; }

// The colour depth as the file stores it: biBitCount of the info header,
// bcBitCount of the old core header.
int StoredBitsPerPixel(const QByteArray& bytes) {
  auto u16 = [&](int at) {
    return at + 1 < bytes.size() ? int(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8)
                                 : 0;
  };
  if (bytes.size() < 30 || bytes[0] != 'B' || bytes[1] != 'M') return 0;
  int headerSize = u16(14) | u16(16) << 16;
  return headerSize == 12 ? u16(24) : u16(28);
}

}  // namespace

void RegisterBitmapResource(const char* name, const std::uint8_t* data, std::size_t size) {
  if (!IsName(name) || !data) return;
  Store().bitmaps[Key(name)] = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void RegisterIconResource(const char* name, const std::uint8_t* data, std::size_t size) {
  if (!IsName(name) || !data) return;
  Store().icons[Key(name)] = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

HBITMAP LoadBitmap(HINSTANCE, const char* name) {
  if (!IsName(name)) return 0;
  auto it = Store().bitmaps.find(Key(name));
  if (it == Store().bitmaps.end()) return 0;
  QByteArray bytes = it->second;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  // Read as the format it is: guessing from the contents would load and
  // ask every image plugin installed first, which delays the first frame.
  QImageReader reader(&buffer, "BMP");
  reader.setAutoDetectImageFormat(false);
  QImage image = reader.read();
  if (image.isNull()) return 0;
  // A picture registered as NAME@2X is the same one at twice the size.
  QImage fine;
  if (auto twice = Store().bitmaps.find(Key(name) + "@2X"); twice != Store().bitmaps.end()) {
    fine = QImage::fromData(twice->second, "BMP").convertToFormat(QImage::Format_RGB32);
    if (fine.size() == image.size() * 2) {
      fine.setDevicePixelRatio(2);
    } else {
      fine = QImage();
    }
  }
  return AddCounted(BitmapObject{image.convertToFormat(QImage::Format_RGB32),
                                 StoredBitsPerPixel(it->second), fine},
                    HandleKind::Bitmap);
}

HICON LoadIcon(HINSTANCE, const char* name) {
  if (!IsName(name)) return 0;
  auto it = Store().icons.find(Key(name));
  if (it == Store().icons.end()) return 0;
  QByteArray bytes = it->second;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ICO");
  reader.setAutoDetectImageFormat(false);
  QIcon icon;
  do {
    QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  if (icon.isNull()) return 0;
  return AddObject(IconObject{icon});
}

void RegisterDialogTemplate(const char* name, const DialogTemplate* dialogTemplate) {
  if (!IsName(name)) return;
  Store().dialogs[Key(name)] = dialogTemplate;
}

const DialogTemplate* FindDialogTemplate(const char* name) {
  if (!IsName(name)) return nullptr;
  auto it = Store().dialogs.find(Key(name));
  return it == Store().dialogs.end() ? nullptr : it->second;
}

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
  const std::uint32_t headerSize = std::uint32_t(u16(14)) | std::uint32_t(u16(16)) << 16;
  return headerSize == 12 ? u16(24) : u16(28);
}

// An ICO file's header: reserved 0, type 1 (icon), at least one image.
bool IsIconDirectory(const QByteArray& bytes) {
  auto u16 = [&](int at) { return int(std::uint8_t(bytes[at]) | std::uint8_t(bytes[at + 1]) << 8); };
  return bytes.size() >= 6 && u16(0) == 0 && u16(2) == 1 && u16(4) > 0;
}

}  // namespace

void RegisterBitmapResource(const char* name, const std::uint8_t* data, std::size_t size) {
  if (!IsName(name) || !data) return;
  Store().bitmaps[Key(name)] = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

void RegisterIconResource(const char* name, const std::uint8_t* data, std::size_t size) {
  if (!IsName(name) || !data) return;
  Store().icons[Key(name)] = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

namespace {

// Read as the format it is: guessing from the contents (as QImage::fromData
// does even when given a format) would load and ask every image plugin
// installed first, which delays the first frame.
QImage ReadBitmap(const QByteArray& stored) {
  QByteArray bytes = stored;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "BMP");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE, const char* name) {
  if (!IsName(name)) return 0;
  auto it = Store().bitmaps.find(Key(name));
  if (it == Store().bitmaps.end()) return 0;
  QImage image = ReadBitmap(it->second);
  if (image.isNull()) return 0;
  // A picture registered as NAME@2X is the same one at twice the size.
  QByteArray fine;
  if (auto twice = Store().bitmaps.find(Key(name) + "@2X"); twice != Store().bitmaps.end()) {
    fine = twice->second;
  }
  return AddObject(BitmapObject{image.convertToFormat(QImage::Format_RGB32),
                                StoredBitsPerPixel(it->second), fine});
}

const QImage* platform_detail::FinePicture(BitmapObject& bitmap) {
  if (!bitmap.fineSource.isNull()) {
    QImage fine = ReadBitmap(bitmap.fineSource).convertToFormat(QImage::Format_RGB32);
    bitmap.fineSource = QByteArray();
    if (fine.size() == bitmap.image.size() * 2) {
      fine.setDevicePixelRatio(2);
      bitmap.fine = fine;
    }
  }
  return bitmap.fine.isNull() ? nullptr : &bitmap.fine;
}

HICON LoadIcon(HINSTANCE, const char* name) {
  if (!IsName(name)) return 0;
  auto it = Store().icons.find(Key(name));
  if (it == Store().icons.end() || !IsIconDirectory(it->second)) return 0;
  return AddObject(IconObject{it->second});
}

QIcon platform_detail::IconPicture(IconObject& icon) {
  if (!icon.source.isNull()) {
    QByteArray bytes = icon.source;
    icon.source = QByteArray();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    reader.setAutoDetectImageFormat(false);
    do {
      QImage image = reader.read();
      if (!image.isNull()) icon.icon.addPixmap(QPixmap::fromImage(image));
    } while (reader.jumpToNextImage());
  }
  return icon.icon;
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

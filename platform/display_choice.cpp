#include "platform/display_choice.h"

#include <QLibraryInfo>
#include <QString>
#include <QVersionNumber>
#include <cstdlib>

namespace platform_detail {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// XDG_CURRENT_DESKTOP is a colon-separated list, such as "ubuntu:GNOME".
bool GnomeDesktop() {
  const QString desktops = QString::fromLocal8Bit(std::getenv("XDG_CURRENT_DESKTOP"));
  for (const QString& name : desktops.split(':')) {
    if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

}  // namespace

// GNOME's compositor places a Wayland window over its parent only when the
// window says it is a modal dialog, which the toolkit's Wayland plugin
// says from 6.8 on. Before that, dialogs and message boxes would open
// beside the main window; through Xwayland the compositor knows them as
// the main window's dialogs and centres them over it. When Xwayland is not
// there, or does not answer, Wayland is still tried.
std::string PreferredPlatform() {
  if (Set("QT_QPA_PLATFORM")) return "";
  if (QLibraryInfo::version() >= QVersionNumber(6, 8)) return "";
  if (!Set("WAYLAND_DISPLAY") || !Set("DISPLAY") || !GnomeDesktop()) return "";
  return "xcb;wayland";
}

}  // namespace platform_detail

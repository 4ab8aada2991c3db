#include "platform/title_bar_choice.h"

#include <wayland-client.h>

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace platform_detail {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

void Announced(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0) *static_cast<bool*>(data) = true;
}

void Withdrawn(void*, wl_registry*, std::uint32_t) {}

// A connection of its own, asked for the compositor's globals and closed:
// the toolkit's connection is left alone.
bool CompositorDecorates() {
  wl_display* display = wl_display_connect(nullptr);
  // The compositor cannot be asked: the toolkit's own title bar stays.
  if (!display) return true;
  bool decorates = false;
  static const wl_registry_listener listener{Announced, Withdrawn};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &decorates);
  bool asked = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return !asked || decorates;
}

bool Decide() {
  if (QGuiApplication::platformName() != QLatin1String("wayland")) return false;
  // A socket handed over by the compositor serves one connection only,
  // the toolkit's; and a user who turned the toolkit's title bars off
  // wants none.
  if (Set("WAYLAND_SOCKET") || Set("QT_WAYLAND_DISABLE_WINDOWDECORATION")) return false;
  return !CompositorDecorates();
}

}  // namespace

bool DrawsOwnTitleBars() {
  static const bool draws = Decide();
  return draws;
}

}  // namespace platform_detail

#include <QApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/classic_look.h"
#include "platform/desktop_accessibility.h"
#include "platform/display_choice.h"
#include "platform/object_table.h"
#include "platform/system_font.h"
#include "platform/window_services.h"

namespace {

std::string programName = "program";

[[noreturn]] void NoDisplay(const char* reason) {
  std::fprintf(stderr, "%s: cannot start: no display to show windows on (%s).\n",
               programName.c_str(), reason);
  std::fflush(stderr);
  std::_Exit(255);
}

std::string RequestedPlatform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return argv[i + 1];
  }
  const char* env = std::getenv("QT_QPA_PLATFORM");
  return env ? env : "";
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The display a platform plugin connects to; a Wayland client without
// WAYLAND_DISPLAY tries the compositor's default socket name.
std::string DisplayOf(const std::string& platform) {
  if (platform.rfind("wayland", 0) == 0) {
    std::string name = Environment("WAYLAND_DISPLAY");
    return name.empty() ? "wayland-0" : name;
  }
  if (platform.rfind("xcb", 0) == 0) return Environment("DISPLAY");
  return "";
}

// With no platform requested the toolkit chooses: Wayland where
// WAYLAND_DISPLAY is set, X11 where DISPLAY is. Neither set means there is
// nothing to try; say so plainly instead of letting the toolkit abort. A
// platform asked for by name is left to the toolkit, except that X11
// cannot do without DISPLAY.
void CheckDisplay(int argc, char** argv) {
  std::string platform = RequestedPlatform(argc, argv);
  if (platform.empty()) {
    if (Environment("WAYLAND_DISPLAY").empty() && Environment("DISPLAY").empty()) {
      NoDisplay("neither WAYLAND_DISPLAY nor DISPLAY is set");
    }
    return;
  }
  bool x11 = platform.rfind("xcb", 0) == 0;
  if (!x11 || platform.find(';') != std::string::npos) return;
  if (Environment("DISPLAY").empty()) NoDisplay("DISPLAY is not set");
}

// The platforms the toolkit gave up on while starting, in order, as its
// warnings name them, and those of them whose plugin it could not find.
std::vector<std::string> failedPlatforms;
std::vector<std::string> missingPlugins;

void NoteOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

void NoteFailedPlatform(const QString& message) {
  static const QRegularExpression failed(QStringLiteral("platform plugin \"([^\"]+)\""));
  QRegularExpressionMatch match = failed.match(message);
  if (!match.hasMatch()) return;
  std::string name = match.captured(1).toStdString();
  NoteOnce(failedPlatforms, name);
  // A plugin that is there but cannot start is "found"; one that is not
  // installed is "not found".
  if (message.contains(QLatin1String("Could not find"))) NoteOnce(missingPlugins, name);
}

// Which platform plugin each Debian package provides.
struct PluginPackage {
  const char* prefix;  // the plugin's name, or the start of the names of a family
  const char* what;
  const char* package;
};
constexpr PluginPackage kPluginPackages[] = {
    {"wayland", "Wayland", "qt6-wayland"},  {"xcb", "X11", "libqt6gui6"},
    {"eglfs", "EGLFS", "libqt6opengl6"},    {"minimalegl", "minimal EGL", "libqt6opengl6"},
    {"vnc", "VNC", "qt6-qpa-plugins"},      {"offscreen", "offscreen", "libqt6gui6"},
    {"minimal", "minimal", "libqt6gui6"},   {"linuxfb", "Linux framebuffer", "libqt6gui6"},
    {"vkkhrdisplay", "Vulkan display", "libqt6gui6"},
};

// "the Wayland platform plugin is missing: install qt6-wayland"
std::string MissingPlugin(const std::string& name) {
  for (const PluginPackage& known : kPluginPackages) {
    if (name.rfind(known.prefix, 0) == 0) {
      return std::string("the ") + known.what + " platform plugin is missing: install " + known.package;
    }
  }
  return "the platform plugin \"" + name + "\" is missing";
}

[[noreturn]] void NoPlugin() {
  std::string reasons = MissingPlugin(missingPlugins[0]);
  for (std::size_t i = 1; i < missingPlugins.size(); ++i) reasons += "; " + MissingPlugin(missingPlugins[i]);
  std::fprintf(stderr, "%s: cannot start: %s.\n", programName.c_str(), reasons.c_str());
  std::fflush(stderr);
  std::_Exit(255);
}

// A platform that was never in reach of a display: X11 without DISPLAY.
// Its failure says nothing about a display that is there.
bool Unconfigured(const std::string& platform) {
  return platform.rfind("xcb", 0) == 0 && Environment("DISPLAY").empty();
}

// The displays behind the platforms that failed, each named once.
std::string DisplaysTried() {
  std::vector<std::string> tried = failedPlatforms;
  if (tried.empty()) {
    // The toolkit named none: those it would have chosen itself.
    if (!Environment("WAYLAND_DISPLAY").empty()) tried.push_back("wayland");
    tried.push_back("xcb");
  }
  std::vector<std::string> displays;
  for (const std::string& platform : tried) {
    std::string display = DisplayOf(platform);
    if (!display.empty() &&
        std::find(displays.begin(), displays.end(), display) == displays.end()) {
      displays.push_back(display);
    }
  }
  if (displays.empty()) return "no display could be opened";
  if (displays.size() == 1) return "the display " + displays[0] + " cannot be opened";
  std::string names = "the display " + displays[0];
  for (std::size_t i = 1; i < displays.size(); ++i) names += " nor the display " + displays[i];
  return "neither " + names + " can be opened";
}

// The toolkit's messages while it starts, held until it is known whether
// they tell the user anything: beside a missing plugin, its own words
// speak of displays and of reinstalling the program.
std::vector<QByteArray> heldMessages;

void PrintHeldMessages() {
  for (const QByteArray& text : heldMessages) std::fprintf(stderr, "%s\n", text.constData());
  heldMessages.clear();
}

// A fatal message while the toolkit starts means that no platform could
// start. When no platform with its plugin there had a display to try, the
// missing plugins are the whole story: they alone are named, each with its
// package. Otherwise a display could not be opened, and the toolkit's own
// messages come first.
void StartupMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  heldMessages.push_back(message.toLocal8Bit());
  NoteFailedPlatform(message);
  if (type != QtFatalMsg) return;
  const bool displayTried = std::any_of(failedPlatforms.begin(), failedPlatforms.end(), [](const std::string& name) {
    return std::find(missingPlugins.begin(), missingPlugins.end(), name) == missingPlugins.end() &&
           !Unconfigured(name);
  });
  if (!missingPlugins.empty() && !displayTried) NoPlugin();
  PrintHeldMessages();
  if (!missingPlugins.empty()) {
    // The display named below is that of the platforms whose plugin is there.
    for (const std::string& name : missingPlugins) {
      std::fprintf(stderr, "%s: %s.\n", programName.c_str(), MissingPlugin(name).c_str());
      failedPlatforms.erase(std::find(failedPlatforms.begin(), failedPlatforms.end(), name));
    }
  }
  NoDisplay(DisplaysTried().c_str());
}

void ConfigureApplication() {
  QApplication::setQuitOnLastWindowClosed(false);
  // The classic look: the built-in Windows style on the light grey panel.
  if (QStyle* style = platform_detail::NewClassicStyle()) QApplication::setStyle(style);
  QPalette palette = QApplication::style()->standardPalette();
  const QColor grey(GetRValue(StockLightGrey), GetGValue(StockLightGrey), GetBValue(StockLightGrey));
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Window, grey);
    palette.setColor(group, QPalette::Button, grey);
  }
  QApplication::setPalette(palette);
  QApplication::setFont(SystemFont());
}

}  // namespace

TaskInfo InitTask(int& argc, char** argv) {
  if (!qApp) {
    if (argc > 0 && argv[0]) {
      const char* slash = std::strrchr(argv[0], '/');
      programName = slash ? slash + 1 : argv[0];
    }
    CheckDisplay(argc, argv);
    // A choice of ours goes to the toolkit as the user's would, on its
    // command line: nothing of it reaches the environment.
    static std::string preferred;
    static std::vector<char*> arguments;
    static int count = 0;
    if (RequestedPlatform(argc, argv).empty()) preferred = platform_detail::PreferredPlatform();
    if (!preferred.empty()) {
      static char option[] = "-platform";
      arguments.assign(argv, argv + argc);
      arguments.push_back(option);
      arguments.push_back(preferred.data());
      count = int(arguments.size());
      arguments.push_back(nullptr);
    }
    const platform_detail::ListeningSignal listening = platform_detail::PrepareAccessibility();
    QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    // Lives for the whole process: windows may outlast any object that
    // could own it.
    if (preferred.empty()) {
      new QApplication(argc, argv);
    } else {
      new QApplication(count, arguments.data());
      // Why our first choice did not start is none of the user's business.
      if (!preferred.starts_with(QGuiApplication::platformName().toStdString())) heldMessages.clear();
    }
    qInstallMessageHandler(previous);
    PrintHeldMessages();
    ConfigureApplication();
    platform_detail::ToolListening::Make(listening);
  }
  return TaskInfo{platform_detail::kInstance, SW_SHOWNORMAL};
}

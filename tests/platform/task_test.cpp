#include <gtest/gtest.h>

#include <QProcess>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QVersionNumber>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

// An X display number no server holds now: no lock file, no socket in the
// file system and none in the abstract namespace.
std::string FreeDisplay() {
  std::stringstream unixSockets;
  unixSockets << std::ifstream("/proc/net/unix").rdbuf();
  const std::string listed = unixSockets.str();
  for (int n = 87; n < 1000; ++n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
        std::filesystem::exists(socket) || listed.find(socket + "\n") != std::string::npos)
      continue;
    return ":" + std::to_string(n);
  }
  ADD_FAILURE() << "no free X display number";
  return ":87";
}

struct DisplayCase {
  const char* platform;        // QT_QPA_PLATFORM; nullptr: unset
  const char* waylandDisplay;  // nullptr: unset
  const char* display;         // nullptr: unset
  const char* reason;          // what the message says was tried
};

// Neither display exists: each socket name below is one no compositor
// serves, in a runtime folder of the test's own.
TEST(InitTaskTest, WithoutADisplayEndsWith255AndNamesWhatWasTried) {
  const std::string x = FreeDisplay();
  const std::string xUnopened = "(the display " + x + " cannot be opened)";
  const std::string bothUnopened = "(neither the display orvanta-none nor the display " + x + " can be opened)";
  const DisplayCase cases[] = {
      {nullptr, nullptr, nullptr, "(neither WAYLAND_DISPLAY nor DISPLAY is set)"},
      {nullptr, nullptr, x.c_str(), xUnopened.c_str()},
      {nullptr, "orvanta-none", nullptr, "(the display orvanta-none cannot be opened)"},
      {nullptr, "orvanta-none", x.c_str(), bothUnopened.c_str()},
      {"xcb", nullptr, nullptr, "(DISPLAY is not set)"},
      {"xcb", "orvanta-none", x.c_str(), xUnopened.c_str()},
      {"wayland", "orvanta-none", x.c_str(), "(the display orvanta-none cannot be opened)"},
      {"wayland", nullptr, nullptr, "(the display wayland-0 cannot be opened)"},
  };
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(std::string(c.platform ? c.platform : "-") + " " +
                 (c.waylandDisplay ? c.waylandDisplay : "-") + " " + (c.display ? c.display : "-"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.remove("DISPLAY");
    env.remove("XDG_SESSION_TYPE");
    env.remove("XDG_CURRENT_DESKTOP");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
    if (c.waylandDisplay) env.insert("WAYLAND_DISPLAY", c.waylandDisplay);
    if (c.display) env.insert("DISPLAY", c.display);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(INIT_TASK_PROBE, {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 255);
    QString error = QString::fromLocal8Bit(probe.readAllStandardError());
    EXPECT_TRUE(error.contains(QString("init_task_probe: cannot start: no display to show windows on ") +
                               c.reason + "."))
        << error.toStdString();
    EXPECT_TRUE(probe.readAllStandardOutput().isEmpty());
  }
}

// In a GNOME session offering both displays, Qt before 6.8 is asked for
// X11 first (through Xwayland), then Wayland; from 6.8 on, and whenever
// the user names a platform, the toolkit's own order holds. Neither
// display exists here: the message names them in the order tried.
TEST(InitTaskTest, AGnomeSessionTriesXwaylandFirstBeforeQt68) {
  const std::string x = FreeDisplay();
  const bool xwaylandFirst = QLibraryInfo::version() < QVersionNumber(6, 8);
  const std::string waylandFirst = "(neither the display orvanta-none nor the display " + x + " can be opened)";
  const std::string x11First = "(neither the display " + x + " nor the display orvanta-none can be opened)";
  struct GnomeCase {
    const char* desktop;   // XDG_CURRENT_DESKTOP
    const char* platform;  // QT_QPA_PLATFORM; nullptr: unset
    std::string reason;
  };
  const GnomeCase cases[] = {
      {"GNOME", nullptr, xwaylandFirst ? x11First : waylandFirst},
      {"ubuntu:GNOME", nullptr, xwaylandFirst ? x11First : waylandFirst},
      {"KDE", nullptr, waylandFirst},
      {"GNOME", "wayland;xcb", waylandFirst},
  };
  QTemporaryDir runtime;
  ASSERT_TRUE(runtime.isValid());
  for (const GnomeCase& c : cases) {
    SCOPED_TRACE(std::string(c.desktop) + " " + (c.platform ? c.platform : "-"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
    env.insert("XDG_CURRENT_DESKTOP", c.desktop);
    env.insert("XDG_SESSION_TYPE", "wayland");
    env.insert("WAYLAND_DISPLAY", "orvanta-none");
    env.insert("DISPLAY", QString::fromStdString(x));
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(INIT_TASK_PROBE, {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 255);
    const QString error = QString::fromLocal8Bit(probe.readAllStandardError());
    EXPECT_TRUE(error.contains(QString::fromStdString("cannot start: no display to show windows on " + c.reason)))
        << error.toStdString();
  }
}

struct PluginCase {
  const char* platform;  // QT_QPA_PLATFORM; nullptr: unset, the toolkit chooses
  const char* present;   // the one platform plugin installed; nullptr: none
  bool x11Display;       // DISPLAY set (to a display no server holds)
  std::vector<std::string> said;
};

// A plugin that is not installed is named with the package that provides
// it, not taken for a display that cannot be opened. Where that is all
// there is to say, it is said in one line, without the toolkit's talk of
// displays; where the plugin of another platform tried is there and its
// display could not be opened, that display is named too.
TEST(InitTaskTest, AMissingPlatformPluginIsNamedWithItsPackage) {
  const std::string x = FreeDisplay();
  const std::string wayland = "init_task_probe: cannot start: the Wayland platform plugin is missing: install qt6-wayland.\n";
  const PluginCase cases[] = {
      {"wayland", nullptr, true, {wayland}},
      {"xcb", nullptr, true,
       {"init_task_probe: cannot start: the X11 platform plugin is missing: install libqt6gui6.\n"}},
      {"wayland;xcb", nullptr, true,
       {"init_task_probe: cannot start: the Wayland platform plugin is missing: install qt6-wayland; "
        "the X11 platform plugin is missing: install libqt6gui6.\n"}},
      {"wayland;xcb", "libqxcb.so", true,
       {"init_task_probe: the Wayland platform plugin is missing: install qt6-wayland.\n",
        "init_task_probe: cannot start: no display to show windows on (the display " + x + " cannot be opened).\n"}},
      // A Wayland-only session without the Wayland plugin: X11's plugin is
      // there but has no display to try.
      {"wayland;xcb", "libqxcb.so", false, {wayland}},
      {nullptr, "libqxcb.so", false, {wayland}},
  };
  for (const PluginCase& c : cases) {
    SCOPED_TRACE(std::string(c.platform ? c.platform : "(unset)") + " with " + (c.present ? c.present : "no plugin") +
                 (c.x11Display ? ", DISPLAY set" : ", no DISPLAY"));
    ScratchFolder plugins;
    std::filesystem::create_directory(plugins / "platforms");
    if (c.present) {
      std::filesystem::path installed =
          QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/" + c.present;
      ASSERT_TRUE(std::filesystem::exists(installed)) << installed;
      std::filesystem::create_symlink(installed, plugins / "platforms" / c.present);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
    if (c.x11Display) env.insert("DISPLAY", QString::fromStdString(x));
    env.insert("WAYLAND_DISPLAY", "orvanta-none");
    env.insert("XDG_SESSION_TYPE", "wayland");
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("DESKTOP_SESSION");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(plugins.Path().string()));
    env.remove("QT_PLUGIN_PATH");
    env.remove("QT_QPA_PLATFORM_PLUGIN_PATH");
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(INIT_TASK_PROBE, {"--plugins", QString::fromStdString(plugins.Path().string())});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 255);
    std::string error = probe.readAllStandardError().toStdString();
    if (c.said.size() == 1) {
      EXPECT_EQ(error, c.said[0]);
    } else {
      for (const std::string& line : c.said) EXPECT_NE(error.find(line), std::string::npos) << error;
    }
    EXPECT_TRUE(probe.readAllStandardOutput().isEmpty());
  }
}

TEST(InitTaskTest, OffscreenAlwaysStarts) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("DISPLAY");
  QProcess probe;
  probe.setProcessEnvironment(env);
  probe.start(INIT_TASK_PROBE, {});
  ASSERT_TRUE(probe.waitForFinished(30000));
  EXPECT_EQ(probe.exitCode(), 0);
  EXPECT_EQ(probe.readAllStandardOutput().trimmed(), "started");
}

}  // namespace

#include <gtest/gtest.h>

#include <QProcess>
#include <QLibraryInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace {

struct DisplayCase {
  const char* platform;        // QT_QPA_PLATFORM; nullptr: unset
  const char* waylandDisplay;  // nullptr: unset
  const char* display;         // nullptr: unset
  const char* reason;          // what the message says was tried
};

// Neither display exists: each socket name below is one no compositor
// serves, in a runtime folder of the test's own.
TEST(InitTaskTest, WithoutADisplayEndsWith255AndNamesWhatWasTried) {
  const DisplayCase cases[] = {
      {nullptr, nullptr, nullptr, "(neither WAYLAND_DISPLAY nor DISPLAY is set)"},
      {nullptr, nullptr, ":87", "(the display :87 cannot be opened)"},
      {nullptr, "orvanta-none", nullptr, "(the display orvanta-none cannot be opened)"},
      {nullptr, "orvanta-none", ":87",
       "(neither the display orvanta-none nor the display :87 can be opened)"},
      {"xcb", nullptr, nullptr, "(DISPLAY is not set)"},
      {"xcb", "orvanta-none", ":87", "(the display :87 cannot be opened)"},
      {"wayland", "orvanta-none", ":87", "(the display orvanta-none cannot be opened)"},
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

struct PluginCase {
  const char* platform;  // QT_QPA_PLATFORM
  const char* present;   // the one platform plugin installed; nullptr: none
  std::vector<const char*> said;
};

// A plugin that is not installed is named with the package that provides
// it, not taken for a display that cannot be opened; where the plugin of
// another platform tried is there, its display is still named.
TEST(InitTaskTest, AMissingPlatformPluginIsNamedWithItsPackage) {
  const PluginCase cases[] = {
      {"wayland", nullptr,
       {"init_task_probe: cannot start: the Wayland platform plugin is missing: install qt6-wayland.\n"}},
      {"xcb", nullptr,
       {"init_task_probe: cannot start: the X11 platform plugin is missing: install libqt6gui6.\n"}},
      {"wayland;xcb", nullptr,
       {"init_task_probe: cannot start: the Wayland platform plugin is missing: install qt6-wayland; "
        "the X11 platform plugin is missing: install libqt6gui6.\n"}},
      {"wayland;xcb", "libqxcb.so",
       {"init_task_probe: the Wayland platform plugin is missing: install qt6-wayland.\n",
        "init_task_probe: cannot start: no display to show windows on (the display :87 cannot be opened).\n"}},
  };
  for (const PluginCase& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " with " + (c.present ? c.present : "no plugin"));
    ScratchFolder plugins;
    std::filesystem::create_directory(plugins / "platforms");
    if (c.present) {
      std::filesystem::path installed =
          QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms/" + c.present;
      ASSERT_TRUE(std::filesystem::exists(installed)) << installed;
      std::filesystem::create_symlink(installed, plugins / "platforms" / c.present);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", c.platform);
    env.insert("DISPLAY", ":87");
    env.insert("WAYLAND_DISPLAY", "orvanta-none");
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
    for (const char* line : c.said) EXPECT_NE(error.find(line), std::string::npos) << error;
    // Without any plugin there is no display to blame.
    if (!c.present) {
      EXPECT_EQ(error.find("no display"), std::string::npos) << error;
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

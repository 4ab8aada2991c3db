#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>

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

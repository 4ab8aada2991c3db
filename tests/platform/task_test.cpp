#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct DisplayCase {
  const char* display;  // nullptr: unset
  int exitCode;
};

TEST(InitTaskTest, WithoutADisplayEndsWith255AndSaysWhy) {
  const DisplayCase cases[] = {{nullptr, 255}, {":87", 255}};
  for (const DisplayCase& c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    if (c.display) env.insert("DISPLAY", c.display);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(INIT_TASK_PROBE, {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), c.exitCode);
    QString error = QString::fromLocal8Bit(probe.readAllStandardError());
    EXPECT_TRUE(error.contains("display")) << error.toStdString();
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

// The test programs build their environment themselves
// (tests/support/own_environment.cpp): started from inside a desktop
// session, neither their environment nor the toolkit holds anything of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

// What a desktop session sets, as a program started there inherits it.
const std::pair<const char*, const char*> kDesktopSession[] = {
    {"DISPLAY", "localhost:10.0"},
    {"WAYLAND_DISPLAY", "wayland-0"},
    {"XDG_SESSION_TYPE", "wayland"},
    {"XDG_CURRENT_DESKTOP", "GNOME"},
    {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
    {"AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/at-spi"},
    {"XDG_RUNTIME_DIR", "/nonexistent/run"},
    {"HOME", "/nonexistent/home"},
    {"XDG_CONFIG_HOME", "/nonexistent/config"},
    {"QT_IM_MODULE", "ibus"},
    {"QT_QPA_PLATFORMTHEME", "qt6ct"},
    {"QT_STYLE_OVERRIDE", "Windows"},
    {"QT_SCALE_FACTOR", "2"},
    {"LANG", "de_DE.UTF-8"},
    {"LC_ALL", "de_DE.UTF-8"},
    {"LC_NUMERIC", "de_DE.UTF-8"},
};

// Set for this program started again from the session above.
constexpr const char* kFromTheSession = "ORVANTA_TEST_FROM_A_DESKTOP_SESSION";

std::string LoadedFiles() {
  std::stringstream maps;
  maps << std::ifstream("/proc/self/maps").rdbuf();
  return maps.str();
}

TEST(OwnEnvironment, HoldsNothingOfTheCallersDesktop) {
  for (const auto& [name, value] : kDesktopSession) {
    const char* got = std::getenv(name);
    EXPECT_FALSE(got && std::string(got) == value) << name << " is the caller's";
  }
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "AT_SPI_BUS_ADDRESS",
                           "XDG_CONFIG_HOME", "QT_IM_MODULE", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE",
                           "QT_SCALE_FACTOR", "LC_ALL", "LC_NUMERIC"})
    EXPECT_EQ(std::getenv(name), nullptr) << name;
  EXPECT_STREQ(std::getenv("LANG"), "C.UTF-8");
  // No bus, rather than one that libdbus would start on the side.
  EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
  struct stat runtime{};
  ASSERT_EQ(::stat(std::getenv("XDG_RUNTIME_DIR"), &runtime), 0);
  EXPECT_EQ(runtime.st_mode & 07777, 0700u);
  EXPECT_EQ(runtime.st_uid, ::getuid());
  struct stat home{};
  EXPECT_EQ(::stat(std::getenv("HOME"), &home), 0);

  // The toolkit: the C locale's numbers, no platform theme or input method
  // plugin loaded, no scale.
  EXPECT_EQ(QLocale().decimalPoint(), QStringLiteral("."));
  const std::string loaded = LoadedFiles();
  EXPECT_EQ(loaded.find("libqt6ct"), std::string::npos);
  EXPECT_EQ(loaded.find("ibusplatforminputcontext"), std::string::npos);
  EXPECT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.0);

  if (std::getenv(kFromTheSession)) return;
  // The same again in this program started from the desktop session.
  QProcessEnvironment session;
  const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"PATH", "TMPDIR", "LD_LIBRARY_PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (ours.contains(name)) session.insert(name, ours.value(name));
  }
  session.insert("QT_QPA_PLATFORM", "offscreen");
  for (const auto& [name, value] : kDesktopSession) session.insert(name, value);
  session.insert(kFromTheSession, "1");
  QProcess again;
  again.setProcessEnvironment(session);
  again.setProcessChannelMode(QProcess::MergedChannels);
  again.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=OwnEnvironment.HoldsNothingOfTheCallersDesktop"});
  ASSERT_TRUE(again.waitForFinished(60000));
  EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(again.exitCode(), 0) << again.readAll().toStdString();
}

}  // namespace

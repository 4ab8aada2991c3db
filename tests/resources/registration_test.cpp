/*
 * Checks that the program's resources can be found by name once RegisterProgramResources has run:
 * the dialog template by its address, the pictures by their sizes and the icon by a non-zero
 * handle. Registration happens once, before the suite's first test, and the tests then only look
 * things up. main makes the application object before it runs them.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/drawing.h"
#include "platform/resource_store.h"
#include "resources/info_template.h"
#include "resources/program_resources.h"

namespace {

class RegistrationTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterProgramResources(); }
};

TEST_F(RegistrationTest, DialogTemplateIsFoundAsInfo) {
  // Both spellings must give the very same object, so the lookup has to ignore case; comparing
  // addresses rules out an equal copy.
  EXPECT_EQ(FindDialogTemplate("Info"), &InfoDialogTemplate());
  EXPECT_EQ(FindDialogTemplate("INFO"), &InfoDialogTemplate());
}

struct Picture {
  const char* name;  // as the window asks for it
  int width, height;
};

TEST_F(RegistrationTest, PicturesLoadByTheNamesTheWindowUses) {
  for (const Picture& p : {Picture{"WAVE", 414, 83}, Picture{"Sine", 32, 32},
                           Picture{"Square", 32, 32}}) {
    const HBITMAP bitmap = LoadBitmap(0, p.name);
    // Ends the test here, so that the calls below never get a null handle.
    ASSERT_NE(bitmap, 0) << p.name;
    BITMAP info{};
    EXPECT_EQ(GetObject(bitmap, sizeof info, &info), int(sizeof info)) << p.name;
    EXPECT_EQ(info.bmWidth, p.width) << p.name;
    EXPECT_EQ(info.bmHeight, p.height) << p.name;
    DeleteObject(bitmap);
  }
}

TEST_F(RegistrationTest, IconLoadsByItsName) { EXPECT_NE(LoadIcon(0, "orvanta_2"), 0); }

}  // namespace

// Icons become pixmaps, which need a GUI application object.
int main(int argc, char** argv) {
  // Test discovery runs this without the test's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

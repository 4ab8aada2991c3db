/*
 * Compares the information dialog's template with literal values for its frame and its eight
 * controls. The expected rows are walked side by side with the template's items, so their order
 * counts as much as their content. One text is missing from the table and is checked by its shape
 * alone, as two short lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "resources/info_template.h"

namespace {

TEST(InfoTemplate, FrameIsAPopupWithCaption) {
  const DialogTemplate& t = InfoDialogTemplate();
  EXPECT_EQ(std::string(kInfoTemplateName), "INFO");
  // The style is WS_POPUP (0x80000000) together with WS_CAPTION (0x00C00000).
  EXPECT_EQ(t.style, 0x80C00000u);
  EXPECT_EQ(t.x, 32);
  EXPECT_EQ(t.y, 12);
  EXPECT_EQ(t.width, 171);
  EXPECT_EQ(t.height, 123);
  EXPECT_STREQ(t.caption, "Information");
  EXPECT_EQ(t.itemCount, 8);
}

struct Row {
  const char* windowClass;
  int id, x, y, width, height;
  std::uint32_t style;
  const char* text;  // nullptr: the implementer's own note, checked apart
};

// The static texts all share the id -1, so a row is matched by its position and not by its id.
// Moving a control in the template means moving its row here.
const Row kRows[] = {
    {"STATIC", -1, 6, 4, 158, 16, 0x50010000,
     "The Orvanta program will generate a 'wav' file containing a pure sine or square wave tone."},
    {"STATIC", -1, 6, 40, 160, 16, 0x50010000,
     "Set the parameters as desired and press the 'Make File' button."},
    {"STATIC", -1, 6, 76, 157, 16, 0x50010000,
     "This program does not require a sound card and does not play 'wav' files."},
    {"STATIC", -1, 54, 103, 107, 17, 0x50000001, nullptr},
    {"BUTTON", 1, 12, 102, 24, 14, 0x50010021, "&OK"},
    {"STATIC", -1, 6, 22, 159, 16, 0x50010000,
     "The filename may be up to 78 characters in length. Paths and directorys are OK."},
    {"STATIC", -1, 6, 58, 161, 16, 0x50020000,
     "Long 'wav' files may take several minutes to write on slower computers. Your MPG may vary."},
    {"STATIC", -1, 74, 94, 76, 8, 0x50020000, "Orvanta   Ver 1.06a"},
};

TEST(InfoTemplate, ControlsInTemplateOrder) {
  const DialogTemplate& t = InfoDialogTemplate();
  // The loop takes its bound from the template but also indexes kRows, so the counts must agree
  // before it starts.
  ASSERT_EQ(t.itemCount, int(std::size(kRows)));
  for (int i = 0; i < t.itemCount; ++i) {
    // Failure messages count rows from 1: index 3 is reported as row 4.
    SCOPED_TRACE("row " + std::to_string(i + 1));
    const DialogItem& got = t.items[i];
    const Row& want = kRows[i];
    EXPECT_STREQ(got.windowClass, want.windowClass);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.style, want.style);
    // Applies to the note as well, whose text the next test turns into a std::string, which must
    // not be built from null.
    ASSERT_NE(got.text, nullptr);
    if (want.text != nullptr) {
      EXPECT_STREQ(got.text, want.text);
    }
  }
}

TEST(InfoTemplate, NoteBesideOkIsTwoShortLines) {
  // Item 3 is the row whose expected text is nullptr above.
  const std::string note = InfoDialogTemplate().items[3].text;
  const auto lineBreak = note.find('\n');
  ASSERT_NE(lineBreak, std::string::npos);
  // Searching on from behind the first break proves that there is just one.
  EXPECT_EQ(note.find('\n', lineBreak + 1), std::string::npos);
  // A line must fit 107 dialog units: at four units a character, 26 at most.
  EXPECT_LE(lineBreak, 26u);
  // What remains after the first line and its break: 40 characters with the break at 20 leave 19.
  EXPECT_LE(note.size() - lineBreak - 1, 26u);
  EXPECT_GT(lineBreak, 0u);
}

}  // namespace

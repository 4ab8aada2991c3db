// A pasted text in a single-line edit: taken up to its first line break,
// as the classic edit does, and without any control character.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "test_support.h"

namespace {

class NameWindow : public TestWindow {
 public:
  NameWindow() { edit = new Edit(this, 301, "", 10, 40, 160, 24, 78); }
  Edit* edit;
};

TEST(EditPaste, TakesTheTextUpToItsFirstLineBreak) {
  const struct {
    const char* before;
    int cursor;  // -1: all selected
    QString pasted;
    const char* after;
  } cases[] = {
      {"anyname.wav", -1, "first.wav\nsecond.wav", "first.wav"},
      {"ab", 2, "c\r\nd", "abc"},
      {"abcd", 2, "X\nY", "abXcd"},
      {"abcd", 2, "\nonly after the break", "abcd"},
      {"", 0, "tab\there\x1b[31m.wav", "tabhere[31m.wav"},
      {"", 0, "line\rreturn.wav", "line"},
      {"", 0, "plain name.wav", "plain name.wav"},
  };
  NameWindow window;
  ASSERT_TRUE(window.Create());
  window.Show(SW_SHOWNORMAL);
  Settle();
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(window.edit->HWindow()));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  for (const auto& c : cases) {
    window.edit->SetText(c.before);
    if (c.cursor < 0) {
      edit->selectAll();
    } else {
      edit->setCursorPosition(c.cursor);
    }
    QGuiApplication::clipboard()->setText(c.pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    char name[80];
    window.edit->GetText(name, sizeof name);
    EXPECT_STREQ(name, c.after) << c.pasted.toStdString();
  }
}

}  // namespace

// A pasted text in a single-line edit: taken up to its first line break,
// as the classic edit does, without any control character, and as many of
// its whole characters (as a reader sees them) as fit the edit's bytes.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "test_support.h"

namespace {

QString U(const char16_t* text) { return QString::fromUtf16(text); }

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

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
    std::string after;
  } cases[] = {
      {"anyname.wav", -1, "first.wav\nsecond.wav", "first.wav"},
      {"ab", 2, "c\r\nd", "abc"},
      {"abcd", 2, "X\nY", "abXcd"},
      {"abcd", 2, "\nonly after the break", "abcd"},
      {"", 0, "tab\there\x1b[31m.wav", "tabhere[31m.wav"},
      {"", 0, "line\rreturn.wav", "line"},
      {"", 0, "plain name.wav", "plain name.wav"},
      {"", 0, U(u"\u0442\u0435\u0441\u0442 \u0142.wav"), "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82 \xC5\x82.wav"},
      // 77 bytes: 38 two-byte letters, and the 39th does not fit whole.
      {"anyname.wav", -1, QString(50, QChar(0x0436)), Repeat("\xD0\xB6", 38)},
      {"", 0, QString(40, QChar(0x0436)) + "\nnext line", Repeat("\xD0\xB6", 38)},
      // The cut falls on the end of the insertion, at the cursor.
      {"abcd", 2, QString(80, QChar('x')), "ab" + Repeat("x", 73) + "cd"},
      {"", 0, QString(25, QChar(0x4E2D)) + "\u00E9\u00E9", Repeat("\xE4\xB8\xAD", 25) + "\xC3\xA9"},
      // A letter and its accent, the two halves of a flag, a joined emoji
      // and a conjunct are each one character: kept whole or not at all.
      {"anyname.wav", -1, U(u"e\u0301").repeated(30), Repeat("e\xCC\x81", 25)},
      {"", 0, QString(71, 'a') + U(u"\U0001F1E9\U0001F1EA"), Repeat("a", 71)},
      {"", 0, QString(69, 'a') + U(u"\U0001F1E9\U0001F1EA"), Repeat("a", 69) + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
      {"", 0, U(u"\U0001F468\u200D\U0001F469\u200D\U0001F467").repeated(5),
       Repeat("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 4)},
      {"", 0, QString(70, 'a') + U(u"\u0915\u094D\u0937"), Repeat("a", 70)},
      {"", 0, QString(68, 'a') + U(u"\u0915\u094D\u0937"), Repeat("a", 68) + "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"},
      // Pasted before text that is there, the cut is still at the end of
      // the insertion, between whole characters.
      {"xy", 1, U(u"e\u0301").repeated(30), "x" + Repeat("e\xCC\x81", 25) + "y"},
  };
  // The window's widget goes once events are handled again after the
  // window: here, not while the toolkit itself goes at exit.
  struct SettleLast {
    ~SettleLast() { Settle(); }
  } settleAfterTheWindow;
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
    EXPECT_EQ(std::string(name), c.after) << c.pasted.toStdString();
  }
}

}  // namespace

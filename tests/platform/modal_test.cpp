/*
 * Opens message boxes and template dialogs for real and answers them from a callback, because the
 * opening call blocks until the box is closed. The callback is handed to WhenModal first; it
 * copies the box's looks into local variables and then presses a key or button. Once the call
 * returns, the test compares its result and the copies, as the box itself may no longer be used.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/framework.h"
#include "platform/qt_bridge.h"
#include "platform/resource_store.h"
#include "platform/system_font.h"
#include "platform/window_services.h"
#include "test_support.h"

namespace {

// The first four fields are the call and the button to press; the rest is the expected title, icon
// and return value.
struct BoxCase {
  bool owned;
  const char* caption;
  unsigned flags;
  QMessageBox::StandardButton press;
  const char* title;
  QMessageBox::Icon icon;
  int result;
};

// In the flags, 0x31 is OK and Cancel with the exclamation icon, and 0x10 is a lone OK with the
// error icon. A null caption must give the title "Error".
TEST(MessageBoxTest, AnswersAndLooks) {
  const BoxCase cases[] = {
      {true, "ATTENTION", 0x31, QMessageBox::Ok, "ATTENTION", QMessageBox::Warning, IDOK},
      {true, "ATTENTION", 0x31, QMessageBox::Cancel, "ATTENTION", QMessageBox::Warning, IDCANCEL},
      {true, nullptr, 0x10, QMessageBox::Ok, "Error", QMessageBox::Critical, IDOK},
      {false, nullptr, 0x10, QMessageBox::Ok, "Error", QMessageBox::Critical, IDOK},
  };
  auto* window = new TestWindow;
  ASSERT_TRUE(window->Create());
  window->Show(SW_SHOWNORMAL);
  Settle();
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.title);
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool onTop = false;
    int buttons = 0;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      title = box->windowTitle();
      icon = box->icon();
      onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      buttons = int(box->buttons().size());
      // Clicked last, since it ends the box whose properties are read above.
      box->button(c.press)->click();
    });
    int result = MessageBox(c.owned ? window->HWindow() : 0, "text", c.caption, c.flags);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(icon, c.icon);
    // A box without an owner has no window to stay above, so it is kept on top of all.
    EXPECT_EQ(onTop, !c.owned);
    // The low four bits choose the buttons: 0x31 leaves 1, which is OK and Cancel, and 0x10 leaves
    // 0, a single OK.
    EXPECT_EQ(buttons, (c.flags & 0xF) == MB_OKCANCEL ? 2 : 1);
  }
  delete window;
  Settle();
}

// Positions and sizes are in dialog units, not pixels; the test converts them with the units that
// DialogUnits gives.
const DialogItem kItems[] = {
    {"STATIC", -1, 6, 4, 158, 16, 0x50010000,
     "The program will write a file that holds a pure sine or square wave tone."},
    {"STATIC", -1, 54, 103, 107, 17, 0x50000001, "centred"},
    {"BUTTON", 1, 12, 102, 24, 14, 0x50010021, "&OK"},
};
// The final 3 is the number of items and must be kept in step with kItems.
const DialogTemplate kTemplate = {0x80C00000, 32, 12, 171, 123, "Information", kItems, 3};

enum class Answer { Enter, Escape, ClickOk };

struct DialogCase {
  Answer answer;
  int result;
};

TEST(DialogTest, BuiltFromTheTemplateAndEndedByItsKeys) {
  // Registered in capitals and opened as "info" below: the lookup ignores case.
  RegisterDialogTemplate("INFO", &kTemplate);
  auto* owner = new TestWindow;
  ASSERT_TRUE(owner->Create());
  owner->Show(SW_SHOWNORMAL);
  Settle();
  const DialogCase cases[] = {{Answer::Enter, 1}, {Answer::Escape, 2}, {Answer::ClickOk, 1}};
  DialogBaseUnits units = DialogUnits();
  for (const DialogCase& c : cases) {
    // The flags start with the opposite of what is expected, so a callback that never ran cannot
    // pass.
    bool ownerEnabled = true;
    QRect client, label, button;
    QPoint origin;
    bool closeBox = true, wraps = false, isDefault = false;
    QString buttonText, caption;
    WhenModal([&](QWidget* modal) {
      ownerEnabled = IsWindowEnabled(owner->HWindow());
      client = modal->geometry();
      caption = modal->windowTitle();
      closeBox = modal->windowFlags().testFlag(Qt::WindowCloseButtonHint) ||
                 modal->windowFlags().testFlag(Qt::WindowSystemMenuHint);
      // The first item's text, and the one button.
      QLabel* text = nullptr;
      // Two labels exist, so the one to measure is found by its text.
      for (QLabel* label : modal->findChildren<QLabel*>()) {
        if (label->text() == QString::fromLatin1(kItems[0].text)) text = label;
      }
      const QList<QPushButton*> buttons = modal->findChildren<QPushButton*>();
      // A failed assertion here leaves the callback only, before any key is sent to the dialog.
      ASSERT_TRUE(text && buttons.size() == 1);
      QPushButton* ok = buttons.front();
      label = text->geometry();
      wraps = text->wordWrap();
      button = ok->geometry();
      buttonText = ok->text();
      isDefault = ok->isDefault();
      switch (c.answer) {
        case Answer::Enter:
          QTest::keyClick(modal, Qt::Key_Return);
          break;
        case Answer::Escape:
          QTest::keyClick(modal, Qt::Key_Escape);
          break;
        case Answer::ClickOk:
          QTest::mouseClick(ok, Qt::LeftButton);
          break;
      }
    });
    Dialog dialog(owner, "info");
    EXPECT_EQ(dialog.Execute(), c.result);
    EXPECT_FALSE(ownerEnabled);
    // The owner is disabled while the dialog is open and must be usable again afterwards.
    EXPECT_TRUE(IsWindowEnabled(owner->HWindow()));
    EXPECT_EQ(caption, "Information");
    EXPECT_FALSE(closeBox);
    EXPECT_TRUE(wraps);
    EXPECT_TRUE(isDefault);
    EXPECT_EQ(buttonText, "&OK");
    // Converts dialog units to pixels, rounding to the nearest: 171 units with a base of 6 and 4
    // per base give (1026 + 2) / 4 = 257. Horizontal units are quarters of the base width,
    // vertical ones eighths of the base height.
    auto px = [&](int du, int base, int per) { return (du * base + per / 2) / per; };
    EXPECT_EQ(client.size(), QSize(px(171, units.x, 4), px(123, units.y, 8)));
    QPoint ownerOrigin = WidgetOf(owner->HWindow())->mapToGlobal(QPoint(0, 0));
    // The template's place counts from the owner's client corner, and the dialog's own client area
    // lies a further 1 pixel right and 20 down.
    EXPECT_EQ(client.topLeft() - ownerOrigin, QPoint(px(32, units.x, 4) + 1, px(12, units.y, 8) + 20));
    EXPECT_EQ(label, QRect(px(6, units.x, 4), px(4, units.y, 8), px(158, units.x, 4), px(16, units.y, 8)));
    EXPECT_EQ(button.topLeft(), QPoint(px(12, units.x, 4), px(102, units.y, 8)));
  }
  // The owner is left with the children it had.
  EXPECT_TRUE(WidgetOf(owner->HWindow())->findChildren<QDialog*>().isEmpty());
  // An unregistered name still makes a Dialog object; Execute reports the failure with -1, which
  // differs from the results of the keys.
  Dialog missing(owner, "nothing");
  EXPECT_EQ(missing.Execute(), -1);
  delete owner;
  Settle();
}

}  // namespace

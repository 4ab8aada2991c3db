/*
 * Checks the caption, border and system menu that WindowFrame puts on a window, and how FrameHost
 * fits a client inside such a frame and passes close requests on to it. Closable stands in for the
 * window or the client and counts the close events it gets, so a test can choose the answer and
 * tell how often closing was asked for. Boxes returns the caption buttons and OpenMenu clicks one,
 * then reads or picks from the popup. The tests call Settle after showing or resizing and before
 * they measure, since Qt does part of that work through the event loop.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "platform/frame_host.h"
#include "platform/handles.h"
#include "platform/window_bridge.h"
#include "platform/window_frame.h"
#include "test_support.h"

using platform_detail::ClientOffset;
using platform_detail::FrameExtra;
using platform_detail::FrameHost;
using platform_detail::WindowFrame;

namespace {

// A window that records the close requests it gets, and closes.
class Closable : public QWidget {
 public:
  explicit Closable(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint)
      : QWidget(parent, flags) {}
  int closeRequests = 0;
  // Passed on to the event: false makes QWidget::close() return false and leaves the window open.
  bool acceptClose = true;
  // Ends its window on a close request, as the framework does.
  bool endsWindow = false;

 protected:
  void closeEvent(QCloseEvent* event) override {
    ++closeRequests;
    event->setAccepted(acceptClose);
    // window() is the top-level widget above this one, so a client ends its whole host and not
    // just itself. deleteLater leaves the deletion to the event loop; deleting here would destroy
    // the object while its own handler runs.
    if (endsWindow) window()->deleteLater();
  }
};

// One style with the boxes and menu entries expected from it. An empty boxes list also means that
// Alt+F4 must do nothing.
struct FrameCase {
  const char* what;
  std::uint32_t style;
  std::vector<QString> boxes;  // left to right
  std::vector<QString> menu;   // the system menu's entries
};

const std::uint32_t kMainStyle = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;

// WS_SYSMENU brings the menu box and the Close entry, WS_MINIMIZEBOX the second box and the
// Minimize entry. The last style has neither, so no menu is opened for it.
const FrameCase kCases[] = {
    {"main window", kMainStyle, {"System Menu", "Minimize"}, {"Minimize", "Close\tAlt+F4"}},
    {"message box", WS_POPUP | WS_CAPTION | WS_SYSMENU, {"System Menu"}, {"Close\tAlt+F4"}},
    {"Info dialog", WS_POPUP | WS_CAPTION, {}, {}},
};

std::vector<QAbstractButton*> Boxes(QWidget* window) {
  auto found = window->findChildren<QAbstractButton*>();
  // The tests rely on this order: front() is the system menu box and, with kMainStyle, back() is
  // the minimise box.
  std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
  return {found.begin(), found.end()};
}

// The system menu's entries, read while it is open, with the one named
// choose chosen (the menu closed without a choice when it is empty).
std::vector<QString> OpenMenu(QAbstractButton* box, const QString& choose) {
  std::vector<QString> entries;
  bool opened = false;
  auto* timer = new QTimer;
  timer->setInterval(10);
  // A tick that finds no popup waits for the next one, 10 ms later. The first that finds the menu
  // stops the timer, so the entries are read once.
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    timer->stop();
    timer->deleteLater();
    opened = true;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      entries.push_back(action->text());
      if (action->text() == choose) chosen = action;
    }
    // The menu is closed first, so the chosen action runs with no popup in the way.
    menu->close();
    if (chosen) chosen->trigger();
  });
  // Polling starts before the click, so the menu is handled whether click() returns at once or
  // only after the menu has closed.
  timer->start();
  box->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000)) << "the system menu opens";
  Settle();
  return entries;
}

TEST(WindowFrameTest, BoxesMenuAndClientAreaFollowTheStyle) {
  for (const FrameCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Closable window;
    window.setWindowTitle(QStringLiteral("Caption"));
    window.resize(300, 200);
    WindowFrame* frame = WindowFrame::Add(&window, c.style);
    window.show();
    Settle();

    std::vector<QString> names;
    for (QAbstractButton* box : Boxes(&window)) {
      names.push_back(box->accessibleName());
      EXPECT_EQ(box->focusPolicy(), Qt::NoFocus) << "a caption box takes no keyboard focus";
      // On the caption bar, over the line that closes it.
      const QRect place = box->geometry();
      EXPECT_GE(place.top(), 1);
      EXPECT_LT(place.bottom(), ClientOffset(c.style).y() - 1);
    }
    EXPECT_EQ(names, c.boxes);

    // The frame takes the border and caption, never the client area, at
    // every size.
    for (QSize size : {QSize(300, 200), QSize(420, 260)}) {
      window.resize(size);
      Settle();
      const QRect client(ClientOffset(c.style), size - FrameExtra(c.style));
      const QRegion taken = frame->mask();
      EXPECT_EQ(frame->geometry(), window.rect());
      EXPECT_FALSE(taken.intersects(client)) << size.width();
      // Two opposite corners and the row just above the client must belong to the frame, so an
      // empty mask fails too.
      EXPECT_TRUE(taken.contains(QPoint(0, 0)));
      EXPECT_TRUE(taken.contains(QPoint(size.width() - 1, size.height() - 1)));
      EXPECT_TRUE(taken.contains(QPoint(size.width() / 2, client.top() - 1)));
    }

    // The caption bar across the top, with the line under it.
    const QImage picture = window.grab().toImage();
    // The window is still 420 wide from the last size, so the caption colour is sampled at x = 105
    // and the title is looked for from x = 180 to 239. One pixel there that differs from the
    // sample is enough.
    const QRgb caption = picture.pixel(window.width() / 4, 10);
    EXPECT_TRUE(caption == qRgb(0, 0, 128) || caption == qRgb(255, 255, 255)) << std::hex << caption;
    EXPECT_EQ(picture.pixel(window.width() / 4, ClientOffset(c.style).y() - 1), qRgb(0, 0, 0));
    bool titled = false;
    for (int x = window.width() / 2 - 30; x < window.width() / 2 + 30; ++x) {
      titled = titled || picture.pixel(x, 10) != caption;
    }
    EXPECT_TRUE(titled) << "the title is drawn in the middle of the caption";

    // Alt+F4 is the system menu's Close, where there is one.
    window.acceptClose = false;
    // As the close is refused, the same window stays open for the menu checks below.
    window.activateWindow();
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(window.closeRequests, c.boxes.empty() ? 0 : 1) << "Alt+F4";
    window.closeRequests = 0;

    if (c.boxes.empty()) continue;
    QAbstractButton* menuBox = Boxes(&window).front();
    EXPECT_EQ(OpenMenu(menuBox, QString()), c.menu);
    EXPECT_EQ(window.closeRequests, 0) << "a menu closed without a choice does nothing";
    OpenMenu(menuBox, QStringLiteral("Close\tAlt+F4"));
    EXPECT_EQ(window.closeRequests, 1) << "Close asks the window to close";
  }
}

TEST(WindowFrameTest, MinimiseBoxMinimises) {
  Closable window;
  window.resize(300, 200);
  WindowFrame::Add(&window, kMainStyle);
  window.show();
  Settle();
  Boxes(&window).back()->click();
  Settle();
  EXPECT_TRUE(window.windowState() & Qt::WindowMinimized);
}

TEST(FrameHostTest, ClientFillsTheFrameAndDecidesOnClosing) {
  FrameHost host(nullptr);
  // Qt::Widget replaces the constructor's default flags, which would make the client a window of
  // its own. The host is its parent and deletes it.
  auto* client = new Closable(&host, Qt::Widget);
  client->acceptClose = false;
  host.SetStyle(kMainStyle);
  host.resize(300, 200);
  host.show();
  Settle();
  for (QSize size : {QSize(300, 200), QSize(500, 320)}) {
    host.resize(size);
    Settle();
    EXPECT_EQ(client->geometry(), QRect(ClientOffset(kMainStyle), size - FrameExtra(kMainStyle)));
  }
  EXPECT_FALSE(host.close()) << "the client refused";
  // The counts, 1 here and 2 below, show that each close of the host asks the client exactly once,
  // and that it asks again after a refusal.
  EXPECT_EQ(client->closeRequests, 1);
  EXPECT_TRUE(host.isVisible());
  client->acceptClose = true;
  EXPECT_TRUE(host.close()) << "the client agreed";
  EXPECT_EQ(client->closeRequests, 2);
  EXPECT_FALSE(host.isVisible());
}

TEST(FrameHostTest, CloseFromTheSystemMenuMayEndTheWindow) {
  // On the heap because the client deletes it through deleteLater. QPointer turns null when that
  // happens, which the wait at the end looks for.
  QPointer<FrameHost> host = new FrameHost(nullptr);
  auto* client = new Closable(host, Qt::Widget);
  // The client refuses the close, so a null host shows the deletion asked for by endsWindow and
  // not an accepted close.
  client->acceptClose = false;
  client->endsWindow = true;
  host->SetStyle(kMainStyle);
  host->resize(300, 200);
  host->show();
  Settle();
  OpenMenu(Boxes(host).front(), QStringLiteral("Close\tAlt+F4"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return host.isNull(); }, 5000)) << "the window ended";
}

}  // namespace

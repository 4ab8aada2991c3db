// The yardstick for the window's start-up: the least a Qt Widgets program
// shows, one button in a window of the main window's size and place.
// scripts/measure times both to their first frame.
#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal");
  window.setGeometry(30, 40, 580, 340);
  QPushButton button("Make File", &window);
  button.setGeometry(20, 272, 100, 24);
  window.show();
  return app.exec();
}

// The window framework: an application object, windows with child controls,
// responses bound to child ids, and modal dialogs built from templates.
// Qt stays behind this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/handles.h"
#include "platform/window_services.h"

// What a child control tells its parent. Responses may ignore it.
struct Message {
  int id;          // the child's id
  int code;        // button: 0 (clicked); scroll bar: the SB_ action
  int position;    // scroll bar: its position after the action
};

struct CreationAttributes {
  std::uint32_t style;
  int x, y;           // frame position on the screen (children: client position)
  int width, height;  // frame size including border and caption
};

struct ClassSettings {
  std::uint32_t style;     // default CS_HREDRAW | CS_VREDRAW
  HICON icon;              // default 0
  HCURSOR cursor;          // default the arrow
  HBRUSH background;       // default the stock white brush
};

struct PaintInfo {
  RECT paint;   // the invalid area being painted
  bool erase;   // the area was erased with the class background
};

class Application;

class Window {
 public:
  // caption is copied; parent nullptr for a top-level window.
  Window(Window* parent, const char* caption);
  // Destroys the window and its child windows and deletes the child
  // objects. When this is the application's main window, the message loop
  // ends. Safe to run from one of the window's own responses.
  virtual ~Window();

  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND HWindow() const;  // 0 until created
  Window* Parent() const;
  const char* Caption() const;

  CreationAttributes Attr;

  // Registers the class (once per class name), creates the window and the
  // windows of its children in creation order, then runs SetupWindow. The
  // window is not shown.
  bool Create();
  void Show(int command);

 protected:
  virtual void GetClassSettings(ClassSettings& settings);
  // Base: the child windows have been created; each child's own set-up
  // (edit limit, scroll range 0..100) has run.
  virtual void SetupWindow();
  // Called for each paint request with a paint DC clipped to the invalid
  // area, after that area was erased with the class background brush.
  virtual void Paint(HDC dc, const PaintInfo& info);
  // The close query. Base: true when every child agrees.
  virtual bool CanClose();

  using Response = std::function<void(const Message&)>;
  // A notification from child id runs response.
  void BindResponse(int childId, Response response);

 private:
  friend class Application;
  friend class Control;
  friend class Dialog;
  friend struct WindowBridge;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A child control of a window; owned by its parent's child list. A click
// gives it the keyboard focus and it then answers its own keys; Tab moves
// the focus nowhere. A control hidden with the focus hands it to its parent.
class Control : public Window {
 public:
  int Id() const;

 protected:
  Control(Window* parent, int id, const char* text, int x, int y, int width, int height);
};

class Button : public Control {
 public:
  Button(Window* parent, int id, const char* text, int x, int y, int width, int height,
         bool isDefault = false);
};

// Single-line, left-aligned, bordered, scrolls horizontally. The text is in
// the system's character set for names, UTF-8: any character but a control
// character, up to textLength - 1 bytes, cut at a character boundary (a
// character that does not fit whole is refused).
class Edit : public Control {
 public:
  Edit(Window* parent, int id, const char* text, int x, int y, int width, int height,
       int textLength);
  // Copies the UTF-8 text, at most size - 1 bytes of it, cut at a character
  // boundary, and a NUL; returns the count of bytes copied.
  int GetText(char* buffer, int size) const;
  void SetText(const char* text);
};

// Horizontal scroll bar; height 0 gives the standard height (SM_CYHSCROLL).
// Line step 1, page step 10, range 0..100 until set.
class ScrollBar : public Control {
 public:
  ScrollBar(Window* parent, int id, int x, int y, int width, int height);
  void SetRange(int min, int max);
  int GetPosition() const;
  void SetPosition(int position);  // clamped into the range
  // Applies one action as user input does: moves the thumb (clamped; the
  // thumb actions move it to thumbPosition, SB_ENDSCROLL does not move it),
  // then runs the parent's response for this id.
  void Scroll(int action, int thumbPosition = 0);
};

// Modal dialog from a registered template.
class Dialog : public Window {
 public:
  Dialog(Window* parent, const char* templateName);
  // Builds the dialog, disables the owner, runs until ended; returns the
  // code it was ended with, or -1 when it cannot be built.
  int Execute();

 protected:
  void EndDialog(int code);
  // Id 1 (the default button, Enter): CanClose, then EndDialog(1).
  virtual void Ok();
  // Id 2 (Esc): EndDialog(2).
  virtual void Cancel();

 private:
  friend struct WindowBridge;
};

class Application {
 public:
  // Starts the task (see InitTask) and keeps the name.
  Application(const char* name, int& argc, char** argv);
  virtual ~Application();

  const char* Name() const;
  const TaskInfo* Task() const;

  // Runs the main-window step, creates the main window, shows it with the
  // task's show command and runs the message loop until the main window is
  // destroyed. Returns the exit status: 0, or 255 when the main window
  // could not be created.
  int Run();

  Window* MainWindow = nullptr;

 protected:
  // The main-window step: sets MainWindow.
  virtual void InitMainWindow();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

#include "platform/accessible_objects.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "platform/accessibility.h"
#include "platform/controls_widgets.h"
#include "platform/desktop_accessibility.h"
#include "platform/frame_host.h"
#include "platform/qt_bridge.h"
#include "platform/text_1252.h"
#include "platform/tool_notices.h"
#include "platform/window_widget.h"

using namespace platform_detail;

namespace {

constexpr const char* kScaleProperty = "accessibleValueScale";

// What every accessible object made here is, besides its kind: an object
// the toolkit made before ours is told apart by its lack.
class MadeHere {
 public:
  virtual ~MadeHere() = default;
};

// A window that takes no input now (a modal box or dialog of the program
// is open over it) refuses what an assistive tool asks of its controls,
// as it refuses the mouse and the keys.
bool TakesNoInput(QWidget* control) {
  QWidget* window = control->window();
  QWidget* modal = QApplication::activeModalWidget();
  if (modal && modal != window) return true;
  if (auto* painting = qobject_cast<WindowWidget*>(control->parentWidget())) {
    if (!painting->inputEnabled) return true;
  }
  return !control->isEnabled() || !control->isVisible();
}

int ScaleOf(const QWidget* widget) {
  int scale = widget->property(kScaleProperty).toInt();
  return scale > 0 ? scale : 1;
}

// A scroll bar: its value in the scale the window shows, set through the
// same scroll actions as the mouse; Increase and Decrease as its arrows.
// Its read-only text is its name and the value as the window shows it
// ("Length 1.0 Sec"), for tools that review the screen by what it reads
// rather than by the bar's number. Where the toolkit carries object
// attributes (6.8 on), the value as shown is also its "valuetext", which
// screen readers speak for a changed value instead of the bare number.
class BarAccessible : public QAccessibleWidget,
                      public MadeHere,
                      public QAccessibleValueInterface,
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
                      public QAccessibleAttributesInterface,
#endif
                      public QAccessibleTextInterface {
 public:
  explicit BarAccessible(ScrollBarWidget* bar) : QAccessibleWidget(bar, QAccessible::ScrollBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (type == QAccessible::AttributesInterface) return static_cast<QAccessibleAttributesInterface*>(this);
#endif
    return QAccessibleWidget::interface_cast(type);
  }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QList<QAccessible::Attribute> attributeKeys() const override { return {QAccessible::Attribute::Custom}; }
  QVariant attributeValue(QAccessible::Attribute key) const override {
    if (key != QAccessible::Attribute::Custom) return QVariant();
    QHash<QString, QString> values;
    values.insert(QStringLiteral("valuetext"), widget()->accessibleDescription());
    return QVariant::fromValue(values);
  }
#endif

  // The text interface: the whole text, no caret, no selection.
  QString text(int start, int end) const override { return Shown().mid(start, end - start); }
  int characterCount() const override { return int(Shown().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return QString();
  }
  // The characters share the bar's width evenly, in screen coordinates.
  QRect characterRect(int offset) const override {
    int count = characterCount();
    if (offset < 0 || offset >= count) return QRect();
    QRect bar = rect();
    int left = bar.left() + bar.width() * offset / count;
    int right = bar.left() + bar.width() * (offset + 1) / count;
    return QRect(left, bar.top(), std::max(right - left, 1), bar.height());
  }
  int offsetAtPoint(const QPoint& point) const override {
    QRect bar = rect();
    if (!bar.contains(point) || characterCount() == 0) return -1;
    return (point.x() - bar.left()) * characterCount() / std::max(bar.width(), 1);
  }

  using QAccessibleWidget::text;

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->accessibleDescription();
    return QAccessibleWidget::text(t);
  }

  QVariant currentValue() const override { return Scaled(Bar()->value()); }
  QVariant maximumValue() const override { return Scaled(Bar()->maximum()); }
  QVariant minimumValue() const override { return Scaled(Bar()->minimum()); }
  QVariant minimumStepSize() const override { return Scaled(Bar()->singleStep()); }

  void setCurrentValue(const QVariant& value) override {
    bool ok = false;
    double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number) || TakesNoInput(Bar())) return;
    double position = std::round(number * ScaleOf(Bar()));
    position = std::clamp(position, double(Bar()->minimum()), double(Bar()->maximum()));
    Act(SB_THUMBPOSITION, int(position));
  }

  QStringList actionNames() const override {
    return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
  }

  void doAction(const QString& action) override {
    if (action == increaseAction() || action == decreaseAction()) {
      if (!TakesNoInput(Bar())) Act(action == increaseAction() ? SB_LINEDOWN : SB_LINEUP, 0);
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  ScrollBarWidget* Bar() const { return static_cast<ScrollBarWidget*>(widget()); }

  QString Shown() const {
    QString name = widget()->accessibleName();
    QString value = widget()->accessibleDescription();
    return value.isEmpty() ? name : name + QLatin1Char(' ') + value;
  }

  QVariant Scaled(int position) const {
    int scale = ScaleOf(Bar());
    if (scale == 1) return position;
    return double(position) / scale;
  }

  // One gesture, as the mouse makes it: the action, then its end.
  void Act(int action, int thumbPosition) {
    QPointer<ScrollBarWidget> bar = Bar();
    bar->Apply(action, thumbPosition);
    if (bar) bar->Apply(SB_ENDSCROLL);
  }
};

// A push button of a window: its value is the choice it shows; Press
// clicks it once the tool's call has returned, so that a box the response
// opens does not hold the tool waiting.
class ButtonAccessible : public QAccessibleWidget, public MadeHere {
 public:
  explicit ButtonAccessible(QPushButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return widget()->accessibleDescription();
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<QPushButton*>(widget())->text();
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    return QStringList(pressAction()) << QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action != pressAction()) {
      QAccessibleWidget::doAction(action);
      return;
    }
    QPointer<QPushButton> button = static_cast<QPushButton*>(widget());
    QMetaObject::invokeMethod(
        button.data(),
        [button] {
          if (button && !TakesNoInput(button)) button->click();
        },
        Qt::QueuedConnection);
  }
};

// The main window and other framework windows are frames, not fillers.
class FrameAccessible : public QAccessibleWidget, public MadeHere {
 public:
  explicit FrameAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// A note of platform/tool_notices.h: a notification.
class NoteAccessible : public QAccessibleWidget, public MadeHere {
 public:
  explicit NoteAccessible(QWidget* note) : QAccessibleWidget(note, QAccessible::Notification) {}
};

// Which of our interfaces serves a widget, if any: the one answer for the
// factory, for dropping an interface the toolkit made before it, and for
// which changed values are told in a note.
enum class Ours { None, Note, Bar, Frame, Button };

Ours OursFor(QWidget* widget) {
  if (dynamic_cast<ToolNote*>(widget)) return Ours::Note;
  if (qobject_cast<ScrollBarWidget*>(widget)) return Ours::Bar;
  if (qobject_cast<WindowWidget*>(widget)) return widget->isWindow() ? Ours::Frame : Ours::None;
  if (qobject_cast<FrameHost*>(widget)) return Ours::Frame;
  if (qobject_cast<QPushButton*>(widget) && qobject_cast<WindowWidget*>(widget->parentWidget())) {
    return Ours::Button;
  }
  return Ours::None;
}

QAccessibleInterface* ControlsFactory(const QString& key, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget || key != QLatin1String(object->metaObject()->className())) return nullptr;
  switch (OursFor(widget)) {
    case Ours::Note: return new NoteAccessible(widget);
    case Ours::Bar: return new BarAccessible(static_cast<ScrollBarWidget*>(widget));
    case Ours::Frame: return new FrameAccessible(widget);
    case Ours::Button: return new ButtonAccessible(static_cast<QPushButton*>(widget));
    case Ours::None: break;
  }
  return nullptr;
}

// Factories installed last are asked first; the toolkit installs its own
// for the standard widgets while the application starts, so ours goes in
// once that is done. A control may have been given the toolkit's object
// before (widgets announce their first text and range as they are made,
// and newer toolkits a window's title): that one is dropped, and the next
// look-up makes ours.
void UseOurInterface(QWidget* widget) {
  static bool installed = false;
  if (!installed && qApp) {
    installed = true;
    QAccessible::removeFactory(ControlsFactory);
    QAccessible::installFactory(ControlsFactory);
  }
  if (OursFor(widget) == Ours::None) return;
  QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(widget);
  if (cached && !dynamic_cast<MadeHere*>(cached)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

}  // namespace

void platform_detail::AdoptAccessible(QWidget* widget) { UseOurInterface(widget); }

void SetAccessibleName(HWND window, const char* name) {
  QWidget* widget = WidgetOf(window);
  if (!widget) return;
  UseOurInterface(widget);
  QString text = FromWindows1252(name ? name : "");
  if (widget->accessibleName() != text) widget->setAccessibleName(text);
}

void SetAccessibleValue(HWND control, const char* text) {
  QWidget* widget = WidgetOf(control);
  if (!widget) return;
  UseOurInterface(widget);
  QString value = FromWindows1252(text ? text : "").trimmed();
  if (widget->accessibleDescription() == value) return;
  bool first = widget->accessibleDescription().isEmpty();
  widget->setAccessibleDescription(value);
  // A bar's change is told through its value, which screen readers speak
  // themselves; a button's choice needs telling.
  if (!first && OursFor(widget) != Ours::Bar && AssistiveToolActive()) Announce(widget, value);
}

void SetAccessibleValueScale(HWND bar, int scale) {
  QWidget* widget = WidgetOf(bar);
  if (!widget) return;
  UseOurInterface(widget);
  widget->setProperty(kScaleProperty, std::max(scale, 1));
}

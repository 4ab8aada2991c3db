#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFocusFrame>
#include <QHash>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/controls_widgets.h"
#include "platform/qt_bridge.h"
#include "platform/text_1252.h"
#include "platform/window_widget.h"

using namespace platform_detail;

namespace {

constexpr const char* kScaleProperty = "accessibleValueScale";
constexpr const char* kProgressName = "accessibleProgress";
constexpr const char* kNoteName = "accessibleNote";
// How long a spoken change stays in the tree of a window.
constexpr int kNoteMilliseconds = 3000;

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
class ButtonAccessible : public QAccessibleWidget {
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
class FrameAccessible : public QAccessibleWidget {
 public:
  explicit FrameAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// A change told to screen readers: a notification that shows for a
// moment, the way they are told of news they did not ask for. (A changed
// description alone reaches some of them only when read again.)
class NoteAccessible : public QAccessibleWidget {
 public:
  explicit NoteAccessible(QWidget* note) : QAccessibleWidget(note, QAccessible::Notification) {}
};

// Which of our interfaces serves a widget, if any: the one answer for the
// factory and for dropping an interface the toolkit made before it.
enum class Ours { None, Note, Bar, Frame, Button };

Ours OursFor(QWidget* widget) {
  if (widget->objectName() == QLatin1String(kNoteName)) return Ours::Note;
  if (qobject_cast<ScrollBarWidget*>(widget)) return Ours::Bar;
  if (qobject_cast<WindowWidget*>(widget)) return widget->isWindow() ? Ours::Frame : Ours::None;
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

bool IsOurInterface(QAccessibleInterface* iface) {
  return dynamic_cast<BarAccessible*>(iface) || dynamic_cast<ButtonAccessible*>(iface) ||
         dynamic_cast<FrameAccessible*>(iface) || dynamic_cast<NoteAccessible*>(iface);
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
  if (cached && !IsOurInterface(cached)) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
}

// The progress indicator that only assistive tools perceive: it paints
// nothing, so the window's own progress display shows through it.
class SilentProgress : public QProgressBar {
 public:
  explicit SilentProgress(QWidget* parent) : QProgressBar(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setRange(0, 100);
    setTextVisible(false);
    setUpdatesEnabled(false);
    setObjectName(kProgressName);
  }

 protected:
  void paintEvent(QPaintEvent*) override {}
};

// Shows text as a notification over control for assistive tools alone:
// the widget paints nothing and takes no input.
void Announce(QWidget* control, const QString& text) {
  QWidget* parent = control->parentWidget();
  if (!parent) return;
  auto* note = parent->findChild<QWidget*>(kNoteName, Qt::FindDirectChildrenOnly);
  if (!note) {
    note = new QWidget(parent);
    note->setObjectName(kNoteName);
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    note->setFocusPolicy(Qt::NoFocus);
    note->setUpdatesEnabled(false);
    auto* timer = new QTimer(note);
    timer->setObjectName(kNoteName);
    timer->setSingleShot(true);
    timer->setInterval(kNoteMilliseconds);
    QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
  }
  note->hide();
  note->setGeometry(control->geometry());
  note->setAccessibleName(text);
  note->show();
  if (auto* timer = note->findChild<QTimer*>(kNoteName)) timer->start();
}

// Set when this program, not its user, decides whether assistive tools are
// served: the toolkit's own activation then says nothing about the desktop.
// (Newer toolkits join the accessibility bus whenever the display names
// one, as every desktop session's does, tool or none.)
bool followDesktopFlags = false;

}  // namespace

// The desktop's accessibility flags on the accessibility bus: IsEnabled
// (the desktop's accessibility setting) and ScreenReaderEnabled (set by a
// screen reader as it starts), read at start and followed as they change.
class DesktopFlags : public QObject {
  Q_OBJECT

 public:
  DesktopFlags(QObject* parent, std::function<void(bool)> changed)
      : QObject(parent), changed_(std::move(changed)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    // The bus may start after the program; its flags are read then.
    auto* watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopFlags::Read);
    Read();
  }

  bool On() const { return isEnabled_ || screenReader_; }

 private Q_SLOTS:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != kStatus) return;
    Take(changed);
  }

 private:
  static inline const QString kService = QStringLiteral("org.a11y.Bus");
  static inline const QString kPath = QStringLiteral("/org/a11y/bus");
  static inline const QString kStatus = QStringLiteral("org.a11y.Status");

  // Asked without waiting: the window shows meanwhile.
  void Read() {
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("GetAll"));
    ask << kStatus;
    ask.setAutoStartService(false);
    auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
      QDBusPendingReply<QVariantMap> reply = *call;
      if (!reply.isError()) Take(reply.value());
      call->deleteLater();
    });
  }

  void Take(const QVariantMap& values) {
    bool before = On();
    if (values.contains(QStringLiteral("IsEnabled"))) isEnabled_ = values.value(QStringLiteral("IsEnabled")).toBool();
    if (values.contains(QStringLiteral("ScreenReaderEnabled"))) {
      screenReader_ = values.value(QStringLiteral("ScreenReaderEnabled")).toBool();
    }
    if (On() != before) changed_(On());
  }

  std::function<void(bool)> changed_;
  bool isEnabled_ = false;
  bool screenReader_ = false;
};

namespace {

// Tab order and the focus mark, switched on and off with the tools. The
// desktop's flags tell when a tool listens; where the user chose for the
// toolkit (or in tests), the toolkit's own activation tells.
class KeyboardPath : public QObject, public QAccessible::ActivationObserver {
 public:
  KeyboardPath() : QObject(qApp), toolkitActive_(QAccessible::isActive()) {
    QAccessible::installActivationObserver(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { Mark(now); });
    QString platform = QGuiApplication::platformName();
    if (followDesktopFlags && (platform.startsWith(QLatin1String("xcb")) || platform.startsWith(QLatin1String("wayland")))) {
      desktop_ = new DesktopFlags(this, [this](bool) { Apply(Wanted()); });
    }
    active_ = Wanted();
  }
  ~KeyboardPath() override { QAccessible::removeActivationObserver(this); }

  void Set(std::vector<QPointer<QWidget>> controls) {
    controls_ = std::move(controls);
    for (std::size_t i = 0; i + 1 < controls_.size(); ++i) {
      if (controls_[i] && controls_[i + 1]) QWidget::setTabOrder(controls_[i], controls_[i + 1]);
    }
    Apply(active_);
  }

  bool Active() const { return active_; }
  void accessibilityActiveChanged(bool active) override {
    toolkitActive_ = active;
    Apply(Wanted());
  }

 private:
  bool Wanted() const { return desktop_ ? desktop_->On() : toolkitActive_; }

  void Apply(bool active) {
    active_ = active;
    for (const QPointer<QWidget>& control : controls_) {
      if (control) control->setFocusPolicy(active ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // A user who starts listening is somewhere: on the first control
    // unless one of the path has the focus already.
    QWidget* first = controls_.empty() ? nullptr : controls_.front().data();
    if (active && first && !OnPath(first->window()->focusWidget())) first->setFocus(Qt::OtherFocusReason);
    Mark(QApplication::focusWidget());
  }

  bool OnPath(QWidget* widget) const {
    return widget && std::any_of(controls_.begin(), controls_.end(),
                                 [widget](const QPointer<QWidget>& c) { return c == widget; });
  }

  void Mark(QWidget* focus) {
    bool onPath = active_ && OnPath(focus);
    if (!onPath) {
      if (mark_) mark_->setWidget(nullptr);
      return;
    }
    // The style draws the mark as a ring just outside the control; it is
    // no accessible object of its own.
    if (!mark_) mark_ = new QFocusFrame(focus->parentWidget());
    mark_->setWidget(focus);
  }

  std::vector<QPointer<QWidget>> controls_;
  QPointer<QFocusFrame> mark_;
  DesktopFlags* desktop_ = nullptr;
  bool toolkitActive_;
  bool active_ = false;
};

KeyboardPath* Path() {
  static KeyboardPath* path = qApp ? new KeyboardPath : nullptr;
  return path;
}

}  // namespace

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
  if (!first && !qobject_cast<ScrollBarWidget*>(widget) && AssistiveToolActive()) {
    Announce(widget, value);
  }
}

void SetAccessibleValueScale(HWND bar, int scale) {
  QWidget* widget = WidgetOf(bar);
  if (!widget) return;
  UseOurInterface(widget);
  widget->setProperty(kScaleProperty, std::max(scale, 1));
}

bool AssistiveToolActive() {
  KeyboardPath* path = Path();
  return path && path->Active();
}

void AnnounceResult(HWND control, const char* text) {
  QWidget* widget = WidgetOf(control);
  if (!widget || !AssistiveToolActive()) return;
  Announce(widget, QString::fromUtf8(text ? text : ""));
  widget->setFocus(Qt::OtherFocusReason);
}

void SetKeyboardPath(const HWND* controls, int count) {
  KeyboardPath* path = Path();
  if (!path) return;
  std::vector<QPointer<QWidget>> widgets;
  for (int i = 0; i < count; ++i) {
    if (QWidget* widget = WidgetOf(controls[i])) widgets.emplace_back(widget);
  }
  path->Set(std::move(widgets));
}

void ReportProgress(HWND window, const RECT& place, const char* name, int percent) {
  auto* painting = qobject_cast<WindowWidget*>(WidgetOf(window));
  if (!painting) return;
  auto* progress = painting->findChild<QProgressBar*>(kProgressName, Qt::FindDirectChildrenOnly);
  // Kept, hidden, after a run: a tool still reading the run's last
  // changes then finds it.
  if (percent < 0) {
    if (progress) progress->hide();
    return;
  }
  if (!progress) {
    if (!AssistiveToolActive()) return;
    progress = new SilentProgress(painting);
  }
  progress->setGeometry(QRect(QPoint(place.left, place.top), QPoint(place.right - 1, place.bottom - 1)));
  QString text = FromWindows1252(name ? name : "");
  if (progress->accessibleName() != text) progress->setAccessibleName(text);
  progress->setValue(std::clamp(percent, 0, 100));
  if (!progress->isVisible()) progress->show();
}

void platform_detail::AdoptAccessible(QWidget* widget) { UseOurInterface(widget); }

void platform_detail::PrepareAccessibility() {
  // A user's own choice of bus, or of the toolkit always serving tools, is
  // kept, and the keyboard path follows the toolkit then.
  if (std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") || std::getenv("AT_SPI_BUS_ADDRESS")) return;
  followDesktopFlags = true;
  // Before 6.6 the toolkit reads the desktop's flags once, at start, and
  // never joins the bus when a screen reader starts later; kept on it, it
  // sends events only of the kinds a tool listens to. Later versions follow
  // the flags themselves.
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
#endif
}

#include "accessibility.moc"

#include "platform/desktop_accessibility.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <cstdlib>
#include <functional>

namespace platform_detail {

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

ToolListening*& TheListening() {
  static ToolListening* listening = nullptr;
  return listening;
}

}  // namespace

ListeningSignal PrepareAccessibility() {
  // A user's own choice of bus, or of the toolkit always serving tools, is
  // kept, and the toolkit's activation tells then.
  if (std::getenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") || std::getenv("AT_SPI_BUS_ADDRESS")) {
    return ListeningSignal::Toolkit;
  }
  // Before 6.6 the toolkit reads the desktop's flags once, at start, and
  // never joins the bus when a screen reader starts later; kept on it, it
  // sends events only of the kinds a tool listens to. Later versions follow
  // the flags themselves. Either way the toolkit's activation then says
  // nothing about the desktop: newer toolkits join the accessibility bus
  // whenever the display names one, as every desktop session's does, tool
  // or none.
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
#endif
  return ListeningSignal::DesktopFlags;
}

ToolListening::ToolListening(QObject* parent, ListeningSignal signal) : QObject(parent), signal_(signal) {}

ToolListening::~ToolListening() {
  if (started_) QAccessible::removeActivationObserver(this);
}

void ToolListening::Make(ListeningSignal signal) {
  if (qApp && !TheListening()) TheListening() = new ToolListening(qApp, signal);
}

ToolListening* ToolListening::Get() {
  if (qApp && !TheListening()) TheListening() = new ToolListening(qApp, ListeningSignal::Toolkit);
  if (TheListening()) TheListening()->Start();
  return TheListening();
}

void ToolListening::Start() {
  if (started_) return;
  started_ = true;
  toolkitActive_ = QAccessible::isActive();
  QAccessible::installActivationObserver(this);
  // The flags are on the desktop's session bus, which only a desktop's
  // display comes with.
  QString platform = QGuiApplication::platformName();
  if (signal_ == ListeningSignal::DesktopFlags &&
      (platform.startsWith(QLatin1String("xcb")) || platform.startsWith(QLatin1String("wayland")))) {
    desktop_ = new DesktopFlags(this, [this](bool) { Q_EMIT Reported(On()); });
  }
}

bool ToolListening::On() const { return desktop_ ? desktop_->On() : toolkitActive_; }

void ToolListening::accessibilityActiveChanged(bool active) {
  toolkitActive_ = active;
  Q_EMIT Reported(On());
}

}  // namespace platform_detail

bool AssistiveToolActive() {
  platform_detail::ToolListening* listening = platform_detail::ToolListening::Get();
  return listening && listening->On();
}

#include "desktop_accessibility.moc"

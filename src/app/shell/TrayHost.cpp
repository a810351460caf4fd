/*
 * Tells whether the desktop can show a tray icon now and, if not, waits until it can. The session
 * bus is asked first, the X server second. watch() starts a one-shot timer and two bus
 * subscriptions, which lead to the same check. The first check that finds a tray ends the watching
 * and emits the signal. A non-null timer_ marks the watching as on.
 */
#include "shell/TrayHost.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace tolvane {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// What Qt itself asks before it uses the StatusNotifier tray.
bool statusNotifierHost() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcherService)) return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks the caller for up to 2 s; a timeout comes back as an error message, which counts as
    // no host.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    // Properties.Get hands the value over inside a variant, hence the unwrapping before toBool().
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool xembedTray() {
    // Null when Qt runs on another platform than X11, such as Wayland, and then there is no XEmbed
    // tray to find.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        char* host = nullptr;
        int number = 0;
        // xcb_parse_display returns 0 on failure, so this resets the screen after a bad DISPLAY.
        // ":0.1" gives screen 1 and the name _NET_SYSTEM_TRAY_S1.
        if (xcb_parse_display(display, &host, &number, &screen) == 0) screen = 0;
        std::free(host);
    }
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    using AtomReply = std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)>;
    // The 1 asks for the atom only if it exists, so that looking does not create it.
    const AtomReply atom(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr),
                         &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE) return false; // never interned: nobody ever owned it
    using OwnerReply = std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)>;
    const OwnerReply owner(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr),
                           &std::free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

TrayHost::TrayHost(QObject* parent) : QObject(parent) {}

bool TrayHost::present() { return statusNotifierHost() || xembedTray(); }

// The waits run 3, 6, 12, 24, 48 s; the next would be 96 and is cut to 60, where it stays.
std::chrono::milliseconds TrayHost::nextLook(std::chrono::milliseconds last) { return std::min(last * 2, latestLook); }

void TrayHost::watch() {
    if (timer_) return;
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setInterval(firstLook);
    connect(timer_, &QTimer::timeout, this, &TrayHost::look);
    timer_->start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    auto* watcher = new QDBusServiceWatcher(watcherService, bus, QDBusServiceWatcher::WatchForRegistration, timer_);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayHost::check);
    // A watcher that is already there says when a host registers with it.
    bus.connect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(check()));
}

void TrayHost::look() {
    check();
    // check() clears timer_ when it finds a tray, and then there is nothing to restart.
    if (!timer_) return;
    // A desktop without a tray keeps none: each look comes later than the last.
    timer_->setInterval(nextLook(timer_->intervalAsDuration()));
    timer_->start();
}

void TrayHost::check() {
    if (!timer_ || !present()) return;
    // This subscription belongs to the bus connection, not to the timer, so it has to be ended by
    // hand.
    QDBusConnection::sessionBus().disconnect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                                             QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(check()));
    // Deleting the timer ends the watcher too (its child).
    timer_->deleteLater();
    // Cleared before the signal, so a slot may call watch() again and get a new timer. The old one
    // is deleted later because this can run inside its own timeout.
    timer_ = nullptr;
    Q_EMIT appeared();
}

} // namespace tolvane

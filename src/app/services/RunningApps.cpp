// The user's running desktop applications for the process analysis, and the
// owner of the active X11 window for the frontmost mark.
#include "services/RunningApps.hpp"

#include "platform/RunningApps.hpp"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <memory>

namespace tolvane::RunningApps {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    auto cookie = xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first 32-bit value of a window property of the given type.
std::optional<uint32_t> cardinalProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                         xcb_atom_t type) {
    auto cookie = xcb_get_property(connection, 0, window, property, type, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->type != type || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

} // namespace

std::vector<RunningApp> list() {
    std::vector<RunningApp> out;
    for (auto& app : platform::RunningApps::list(platform::Root(), platform::RunningApps::Environment::current())) {
        RunningApp r;
        r.pid = app.pid;
        r.bundleId = std::move(app.desktopId);
        r.name = std::move(app.name);
        r.bundlePath = std::move(app.entryPath);
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<pid_t> frontmostPid() {
    // Only an X11 session says which window is active; Wayland keeps it to
    // the compositor, and the offscreen platform has no windows of others.
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection)) return std::nullopt;

    // Atoms are the server's and never change while the connection lives.
    static xcb_connection_t* atomsOf = nullptr;
    static xcb_atom_t activeWindow = XCB_ATOM_NONE, windowPid = XCB_ATOM_NONE;
    if (atomsOf != connection) {
        activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
        windowPid = internAtom(connection, "_NET_WM_PID");
        atomsOf = connection;
    }
    if (activeWindow == XCB_ATOM_NONE || windowPid == XCB_ATOM_NONE) return std::nullopt;

    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return std::nullopt;
    const auto window = cardinalProperty(connection, screen->root, activeWindow, XCB_ATOM_WINDOW);
    if (!window || *window == XCB_WINDOW_NONE) return std::nullopt;
    const auto pid = cardinalProperty(connection, *window, windowPid, XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

void markFrontmost(std::vector<RunningApp>& apps, std::optional<pid_t> frontmost) {
    for (auto& app : apps) app.isFrontmost = frontmost && app.pid == *frontmost;
    if (!frontmost) return;
    for (const auto& app : apps)
        if (app.isFrontmost) return;
    // The window may belong to another process of the application's unit
    // than its main one (a helper that owns the windows).
    const auto uid = static_cast<uint32_t>(::getuid());
    const auto unit = platform::RunningApps::unitOf(platform::Root(), *frontmost, uid);
    if (!unit) return;
    for (auto& app : apps) {
        if (platform::RunningApps::unitOf(platform::Root(), app.pid, uid) == unit) {
            app.isFrontmost = true;
            return;
        }
    }
}

} // namespace tolvane::RunningApps

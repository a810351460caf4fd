// EWMH close requests for the windows of one pinned process, sent through the
// window manager so the application can ask about unsaved work first.
#include "services/WindowClose.hpp"

#include "platform/ProcFS.hpp"

#include <xcb/xcb.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace tolvane::WindowClose {

namespace {

namespace ProcFS = platform::ProcFS;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

struct PidDescriptor {
    int fd;
    PidDescriptor(int32_t pid, bool& unsupported) : fd(ProcFS::pidfdOpen(pid, unsupported)) {}
    ~PidDescriptor() { ProcFS::closeDescriptor(fd); }
    PidDescriptor(const PidDescriptor&) = delete;
    PidDescriptor& operator=(const PidDescriptor&) = delete;
};

// Whether the pinned process has ended (its descriptor reads ready then).
bool ended(int pidfd) {
    if (pidfd < 0) return false;
    pollfd p{pidfd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

struct Atoms {
    xcb_atom_t clientList = XCB_ATOM_NONE;
    xcb_atom_t wmCheck = XCB_ATOM_NONE;
    xcb_atom_t wmPid = XCB_ATOM_NONE;
    xcb_atom_t closeWindow = XCB_ATOM_NONE;
};

Atoms internAtoms(xcb_connection_t* c) {
    static constexpr const char* names[] = {"_NET_CLIENT_LIST", "_NET_SUPPORTING_WM_CHECK", "_NET_WM_PID",
                                            "_NET_CLOSE_WINDOW"};
    xcb_intern_atom_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i) cookies[i] = xcb_intern_atom(c, 0, uint16_t(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[4];
    for (int i = 0; i < 4; ++i) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    return {atoms[0], atoms[1], atoms[2], atoms[3]};
}

// The 32-bit values of a property of the given type; empty when it is absent.
std::vector<uint32_t> values32(const Reply<xcb_get_property_reply_t>& reply, xcb_atom_t type) {
    if (!reply || reply->type != type || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<uint32_t>(data, data + xcb_get_property_value_length(reply.get()) / 4);
}

std::vector<uint32_t> property32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                 uint32_t count) {
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, count), nullptr), &std::free);
    return values32(reply, type);
}

// A window manager runs when the root names a check window that names itself:
// a property left behind by a window manager that has gone points nowhere.
bool windowManagerRuns(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms) {
    const auto check = property32(c, root, atoms.wmCheck, XCB_ATOM_WINDOW, 1);
    if (check.empty() || check[0] == XCB_WINDOW_NONE) return false;
    const auto self = property32(c, check[0], atoms.wmCheck, XCB_ATOM_WINDOW, 1);
    return !self.empty() && self[0] == check[0];
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The managed windows whose _NET_WM_PID is `pid` and that run on this machine
// (a pid is only meaningful on the host that WM_CLIENT_MACHINE names).
std::vector<xcb_window_t> windowsOf(xcb_connection_t* c, const std::vector<uint32_t>& clients, int32_t pid,
                                    const Atoms& atoms) {
    std::vector<xcb_get_property_cookie_t> pids, machines;
    for (const auto window : clients) {
        pids.push_back(xcb_get_property(c, 0, window, atoms.wmPid, XCB_ATOM_CARDINAL, 0, 1));
        machines.push_back(xcb_get_property(c, 0, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 256));
    }
    const std::string host = hostName();
    std::vector<xcb_window_t> out;
    for (size_t i = 0; i < clients.size(); ++i) {
        Reply<xcb_get_property_reply_t> pidReply(xcb_get_property_reply(c, pids[i], nullptr), &std::free);
        Reply<xcb_get_property_reply_t> machine(xcb_get_property_reply(c, machines[i], nullptr), &std::free);
        const auto value = values32(pidReply, XCB_ATOM_CARDINAL);
        if (value.empty() || value[0] != uint32_t(pid)) continue;
        if (machine && machine->type == XCB_ATOM_STRING && machine->format == 8) {
            std::string name(static_cast<const char*>(xcb_get_property_value(machine.get())),
                             size_t(xcb_get_property_value_length(machine.get())));
            if (const auto nul = name.find('\0'); nul != std::string::npos) name.resize(nul);
            if (name != host) continue;
        }
        out.push_back(clients[i]);
    }
    return out;
}

void requestClose(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t closeWindow) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = closeWindow;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // source indication: a pager or taskbar, i.e. the user
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

std::string currentDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

size_t closeWindows(const ProcessIdentity& identity, uint32_t uid, int32_t selfPID, const std::string& display) {
    if (display.empty() || identity.pid <= 1) return 0;
    // Pin the process before checking it, so the checks below are about the
    // process the descriptor refers to, and a window request is never sent
    // after it has ended.
    bool unsupported = false;
    const PidDescriptor pinned(identity.pid, unsupported);
    const int pidfd = pinned.fd;
    if (pidfd < 0 && !unsupported) return 0;
    if (!identity.canStop(uid, selfPID)) return 0;

    int screenNumber = 0;
    const Connection c(xcb_connect(display.c_str(), &screenNumber));
    if (!c || xcb_connection_has_error(c.get())) return 0;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem <= 0 || !screens.data) return 0;
    const xcb_window_t root = screens.data->root;

    const Atoms atoms = internAtoms(c.get());
    if (atoms.clientList == XCB_ATOM_NONE || atoms.wmCheck == XCB_ATOM_NONE || atoms.wmPid == XCB_ATOM_NONE ||
        atoms.closeWindow == XCB_ATOM_NONE || !windowManagerRuns(c.get(), root, atoms))
        return 0;
    const auto clients = property32(c.get(), root, atoms.clientList, XCB_ATOM_WINDOW, 1u << 16);
    const auto windows = windowsOf(c.get(), clients, identity.pid, atoms);
    if (windows.empty() || ended(pidfd)) return 0;

    for (const auto window : windows) requestClose(c.get(), root, window, atoms.closeWindow);
    // A round trip: the requests have reached the server before the
    // connection closes, and a connection lost on the way counts as no request.
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr),
                                            &std::free);
    return sync ? windows.size() : 0;
}

} // namespace tolvane::WindowClose

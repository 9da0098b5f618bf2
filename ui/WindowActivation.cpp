/*
 * Asks the X11 window manager to activate a top-level window by sending it a _NET_ACTIVE_WINDOW
 * client message, rather than raising the window directly. Atom interns names over the XCB
 * connection Qt uses. ManagerSupports checks the root window's _NET_SUPPORTED list, so the request
 * goes only to a manager that declares it. AskManagerToActivate returns false without sending when
 * there is no X11 connection, the widget is not a visible top-level window, or the manager lacks
 * support.
 */
#include "ui/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// A failed request gives XCB_ATOM_NONE. XCB allocates the reply with malloc, so it is released
// with free, which also accepts null.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The manager lists the atom in the root window's _NET_SUPPORTED.
bool ManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t what) {
    xcb_get_property_reply_t* p = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool found = false;
    if (p && p->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
        // The value length is in bytes, so it is divided by the atom size to count the entries.
        const int count = xcb_get_property_value_length(p) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < count && !found; ++i) found = atoms[i] == what;
    }
    std::free(p);
    return found;
}

}  // namespace

bool AskManagerToActivate(QWidget* window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window || !window->isWindow() || !window->isVisible()) return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE || !ManagerSupports(c, root, active)) return false;
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = xcb_window_t(window->winId());
    ask.type = active;
    ask.data.data32[0] = 1;                  // from an application
    ask.data.data32[1] = XCB_CURRENT_TIME;   // the manager's time
    const QWindow* focus = QGuiApplication::focusWindow();
    // Names this program's focused window as the one currently active, or none.
    ask.data.data32[2] = focus ? xcb_window_t(focus->winId()) : xcb_window_t(XCB_WINDOW_NONE);
    // The message goes to the root window with the substructure masks, since the manager listens
    // there; it is flushed at once so it is not left buffered.
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);
    return true;
}

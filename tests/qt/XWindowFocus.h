#pragma once
// What the X server and the window manager say about activation: the window
// in the root's _NET_ACTIVE_WINDOW and the window that holds the input focus
// (where the keys that xdotool types go), the window manager's stacking
// order, and its having taken in the events before. The X-server tests wait
// for these, not for a time.
#include <QGuiApplication>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QStyleHints>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace XWindowFocus {

// A ceiling, not a wait: every wait for an event ends as soon as it comes.
// Generous, for ThreadSanitizer builds on a loaded machine.
constexpr int kCeilingMs = 60000;

inline xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// xdotool's two clicks of a double click come as far apart as a loaded host
// lets it run (hundreds of milliseconds now and then): the tests that
// double-click allow that much.
inline void AllowSlowDoubleClicks() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(3000); }

// The root window's _NET_ACTIVE_WINDOW, 0 when none or not on X.
inline xcb_window_t ActiveWindow() {
    xcb_connection_t* c = Connection();
    if (!c) return 0;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
    if (!atom) return 0;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_property_reply_t* prop = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::free(atom);
    xcb_window_t w = 0;
    if (prop && xcb_get_property_value_length(prop) >= 4)
        w = *static_cast<xcb_window_t*>(xcb_get_property_value(prop));
    std::free(prop);
    return w;
}

// The window that has the X input focus, 0 when none or not on X.
inline xcb_window_t InputFocus() {
    xcb_connection_t* c = Connection();
    if (!c) return 0;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t w = r ? r->focus : 0;
    std::free(r);
    return w;
}

// The window manager has made window the active one, the X server gives it
// the keys, and Qt has taken the activation in.
inline bool IsActive(QWidget* window) {
    const xcb_window_t id = xcb_window_t(window->winId());
    return ActiveWindow() == id && InputFocus() == id && QGuiApplication::focusWindow() == window->windowHandle();
}

// Once the window manager has taken in every event the X server gave it
// before this call (xdotool's presses and pointer moves among them): asks it
// for a new window's frame extents (_NET_REQUEST_FRAME_EXTENTS) and waits for
// its answer, which comes after them. False without an answer.
inline bool ManagerCaughtUp() {
    xcb_connection_t* c = Connection();
    if (!c) return false;
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t request = atom("_NET_REQUEST_FRAME_EXTENTS"), extents = atom("_NET_FRAME_EXTENTS");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, -100, -100, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = w;
    ask.type = request;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);
    const bool answered = QTest::qWaitFor(
        [&] {
            xcb_get_property_reply_t* prop =
                xcb_get_property_reply(c, xcb_get_property(c, 0, w, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            const bool set = prop && xcb_get_property_value_length(prop) >= 16;
            std::free(prop);
            return set;
        },
        kCeilingMs);
    xcb_destroy_window(c, w);
    xcb_flush(c);
    return answered;
}

// What a command-line tool (xprop) prints, empty when it does not run.
inline QString ToolOutput(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(program), args);
    p.waitForFinished(kCeilingMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The client windows from bottom to top, as the window manager has them
// (xprop's _NET_CLIENT_LIST_STACKING).
inline QList<WId> Stacking() {
    QList<WId> ids;
    const QString out = ToolOutput("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    const int hash = out.indexOf('#');
    if (hash < 0) return ids;
    for (const QString& part : out.mid(hash + 1).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const WId id = part.trimmed().toULongLong(&ok, 16);
        if (ok) ids << id;
    }
    return ids;
}

}  // namespace XWindowFocus

#pragma once
// The muted main window in the test's own X server under a window manager,
// with xdotool to type and activate windows as a user does.
#include <QApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "shell/FormMain.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/XWindowFocus.h"
#include "ui/WindowPlacement.h"

struct XdoMainWindow : MainWindowFixture {
    TestWindowManager wm;

    static QString Xdotool() { return QStandardPaths::findExecutable("xdotool"); }
    // Why the tests cannot run here, or null.
    static const char* Missing() {
        if (!TestWindowManager::OnX11()) return "needs an X server";
        if (Xdotool().isEmpty()) return "xdotool is not installed";
        return nullptr;
    }
    static bool Xdo(const QStringList& args) {
        QProcess p;
        p.start(Xdotool(), args);
        return p.waitForFinished(XWindowFocus::kCeilingMs) && p.exitCode() == 0;
    }
    // One key combination (xdotool's names) into the focused window.
    static bool Key(const QString& keys) { return Xdo({"key", "--clearmodifiers", keys}); }
    // Text typed a character at a time.
    static bool TypeText(const QString& text) { return Xdo({"type", "--delay", "30", text}); }
    // Drags with the left button from one place to another in steps, as a
    // hand does: each press and move reaches the window manager before the
    // next is made, so a manager held up by a loaded host still sees the drag
    // start where it starts.
    static bool Drag(const QPoint& from, const QPoint& to, int steps = 4) {
        auto pointer = [](const QPoint& at) {
            return Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
                   XWindowFocus::ManagerCaughtUp();
        };
        bool ok = pointer(from) && Xdo({"mousedown", "1"}) && XWindowFocus::ManagerCaughtUp();
        for (int step = 1; ok && step <= steps; ++step) ok = pointer(from + (to - from) * step / steps);
        return Xdo({"mouseup", "1"}) && XWindowFocus::ManagerCaughtUp() && ok;
    }
    // Whether the X server has the pointer over w: its window is the
    // topmost one there (with the manager's frame around it) and the pointer
    // lies in w where the server has that window now.
    static bool PointerOver(QWidget* w) {
        xcb_connection_t* c = XWindowFocus::Connection();
        if (!c) return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const xcb_window_t under = r ? r->child : xcb_window_t(XCB_NONE);
        std::free(r);
        QWidget* top = w->window();
        bool topmost = false;
        for (xcb_window_t x = xcb_window_t(top->winId()); x != XCB_NONE && x != root && !topmost;) {
            topmost = x == under;
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, x), nullptr);
            x = t ? t->parent : xcb_window_t(XCB_NONE);
            std::free(t);
        }
        if (!topmost) return false;
        r = xcb_query_pointer_reply(c, xcb_query_pointer(c, xcb_window_t(top->winId())), nullptr);
        const bool over = r && r->same_screen && w->rect().contains(w->mapFrom(top, QPoint(r->win_x, r->win_y)));
        std::free(r);
        return over;
    }
    // A left click in the middle of w as a hand makes it: once the program
    // has placed w's window, the pointer goes to w, and after it again while
    // the window moves, until it is over w.
    static bool Click(QWidget* w) {
        if (!w) return false;
        QWidget* top = w->window();
        if (!QTest::qWaitFor([top] { return !FramePlacer::Of(top).Placing(); }, XWindowFocus::kCeilingMs)) return false;
        QPoint sent(-1, -1);
        const bool over = QTest::qWaitFor(
            [&] {
                if (PointerOver(w)) return true;
                const QPoint at = w->mapToGlobal(w->rect().center());
                if (at != sent && Xdo({"mousemove", QString::number(at.x()), QString::number(at.y())})) sent = at;
                return false;
            },
            XWindowFocus::kCeilingMs);
        return over && Xdo({"click", "1"});
    }
    // Makes window the active one: the window manager has activated it, the
    // X server sends it the keys and Qt has taken it in.
    static bool Activate(QWidget* window) {
        Xdo({"windowactivate", "--sync", QString::number(window->winId())});
        window->activateWindow();
        return QTest::qWaitFor(
            [window] { return XWindowFocus::IsActive(window) && QApplication::activeWindow() == window; },
            XWindowFocus::kCeilingMs);
    }
    // Waits until the window manager has made window the active one (after a
    // key that hands the focus over, say).
    static bool WaitActive(QWidget* window) {
        return QTest::qWaitFor(
            [window] { return XWindowFocus::IsActive(window) && QApplication::activeWindow() == window; },
            XWindowFocus::kCeilingMs);
    }
    // Makes window the active one with the focus in w.
    static bool FocusIn(QWidget* window, QWidget* w) {
        if (!Activate(window)) return false;
        w->setFocus(Qt::OtherFocusReason);
        return QTest::qWaitFor([w] { return QApplication::focusWidget() == w; }, XWindowFocus::kCeilingMs);
    }

    // The main window of a fresh program folder, shown and through its first showing.
    bool Show() {
        Make([](QString& t) { t.replace("mute=\"false\"", "mute=\"true\""); });
        if (!QTest::currentTestFailed()) Open();
        return !QTest::currentTestFailed() && QTest::qWaitForWindowExposed(form.get(), XWindowFocus::kCeilingMs);
    }
    void Close() { Stop(); }
};

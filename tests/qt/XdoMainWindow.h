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

#include <memory>

#include "shell/FormMain.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/XWindowFocus.h"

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

// The tool windows and full screen, under a window manager with the keys
// typed as a user types them: full screen hides every open tool window and
// leaves the main window on top with the keyboard; leaving it shows the same
// windows again where they were. A stop in the debugger while in full screen
// brings the window back with the debugger over it.
#include <QtTest>

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>

#include <memory>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "shell/FormMain.h"
#include "shell/help/FormKeyMap.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/XdoMainWindow.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/debugger/window/FormPerifStat.h"
#include "tools/tape/window/TapeBrowser.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

class FullScreenToolWindowsTest : public QObject {
    Q_OBJECT

    XdoMainWindow x;
    std::unique_ptr<TFormMain>& form = x.form;

    static bool Key(const QString& keys) { return XdoMainWindow::Key(keys); }

    // Shown, framed, and the frame the same for a few looks in a row.
    bool Settled(QWidget* w) {
        if (!QTest::qWaitFor([w] { return w->isVisible(); }, XWindowFocus::kCeilingMs) ||
            !QTest::qWaitForWindowExposed(w, XWindowFocus::kCeilingMs) || !x.wm.Framed(w))
            return false;
        QRect last;
        int same = 0;
        return QTest::qWaitFor(
            [&] {
                const QRect now = w->frameGeometry();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 6;
            },
            XWindowFocus::kCeilingMs);
    }
    bool InFullScreen() {
        return OwnerParts(FormOwner(*form)).screen->GetSizeMode() == 3 && form->geometry() == form->screen()->geometry();
    }
    QString FullScreenState() {
        const QRect g = form->geometry(), sc = form->screen()->geometry();
        return QString("size mode %1, window %2,%3 %4x%5, screen %6x%7")
            .arg(OwnerParts(FormOwner(*form)).screen->GetSizeMode())
            .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
            .arg(sc.width()).arg(sc.height());
    }
    bool EnterFullScreen() {
        return XdoMainWindow::Activate(form.get()) && Key("alt+Return") &&
               QTest::qWaitFor([&] { return InFullScreen(); }, XWindowFocus::kCeilingMs);
    }
    // The debugger open on a loop at 4000h (DI; NOP; NOP; JMP 4001h) that
    // runs for ever, or stops at a breakpoint at 4002h.
    TFormDebugger* DebuggerOnLoop(bool breakpoint) {
        if (!XdoMainWindow::Activate(form.get()) || !Key("alt+F12")) return nullptr;
        TFormDebugger* d = form->FormDebugger();
        if (!Settled(d) || !FormOwner(*form).StoppedInDebugger()) return nullptr;
        ChipMemory& m = *OwnerParts(FormOwner(*form)).memory;
        const uint8_t loop[] = {0xF3, 0x00, 0x00, 0xC3, 0x01, 0x40};
        for (int i = 0; i < 6; ++i) m.WriteByte(uint16_t(0x4000 + i), loop[i]);
        OwnerParts(FormOwner(*form)).cpu->PC = 0x4000;
        d->Run().SetBp(1, 0x4002, breakpoint);
        d->EnterStopped();
        return d;
    }

private slots:
    void initTestCase() {
        if (const char* why = XdoMainWindow::Missing()) QSKIP(why);
        if (QStandardPaths::findExecutable("xprop").isEmpty()) QSKIP("xprop is not installed");
        QVERIFY(x.wm.Start());
    }
    void init() {
        QVERIFY(x.Show());
        QVERIFY(x.wm.Framed(form.get()));
        QVERIFY(QTest::qWaitFor([&] { return !form->FramePlacing(); }, XWindowFocus::kCeilingMs));
    }
    void cleanup() { x.Close(); }

    void toolWindowsHideInFullScreenAndComeBackWhereTheyWere() {
        // Opened by their keys and the debugger's button.
        QVERIFY(XdoMainWindow::Activate(form.get()));
        QVERIFY(Key("alt+t"));
        QVERIFY(Key("alt+F1"));
        TFormDebugger* d = DebuggerOnLoop(false);
        QVERIFY(d);
        d->SbPerifStatClick();
        const QList<QWidget*> tools = {form->TapeBrowser(), form->FormKeyMap(), d, d->FormPerifStat()};
        QList<QPoint> places;
        for (QWidget* t : tools) {
            QVERIFY2(Settled(t), qPrintable(t->objectName()));
            places << t->frameGeometry().topLeft();
        }

        QVERIFY(EnterFullScreen());
        for (QWidget* t : tools) QTRY_VERIFY2_WITH_TIMEOUT(t->isHidden(), qPrintable(t->objectName()), XWindowFocus::kCeilingMs);
        // The main window has the keyboard and nothing of the program lies over it.
        QVERIFY(XdoMainWindow::WaitActive(form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!XWindowFocus::Stacking().isEmpty() && XWindowFocus::Stacking().last() == form->winId(),
                                 XWindowFocus::kCeilingMs);
        for (QWidget* t : tools) QVERIFY2(!XWindowFocus::Stacking().contains(t->winId()), qPrintable(t->objectName()));
        QVERIFY(FormOwner(*form).StoppedInDebugger());  // the debugger still holds the machine

        QVERIFY(Key("alt+Return"));
        QTRY_COMPARE_WITH_TIMEOUT(OwnerParts(FormOwner(*form)).screen->GetSizeMode(), form->WindowSize(), XWindowFocus::kCeilingMs);
        for (int i = 0; i < tools.size(); ++i) {
            QWidget* t = tools[i];
            auto back = [&] { return t->isVisible() && t->frameGeometry().topLeft() == places[i]; };
            (void)QTest::qWaitFor(back, XWindowFocus::kCeilingMs);
            QVERIFY2(back(), qPrintable(QString("%1 at %2,%3, was at %4,%5")
                                            .arg(t->objectName())
                                            .arg(t->frameGeometry().x())
                                            .arg(t->frameGeometry().y())
                                            .arg(places[i].x())
                                            .arg(places[i].y())));
        }
        QVERIFY(FormOwner(*form).StoppedInDebugger());
    }

    // Run from the hidden debugger by the main window's key: a breakpoint's stop
    // leaves full screen and opens the debugger with the keyboard; without one
    // the machine runs on, and leaving full screen does not bring the debugger
    // back (running closes it).
    void runFromTheHiddenDebuggerInFullScreen_data() {
        QTest::addColumn<bool>("breakpoint");
        QTest::newRow("stop at a breakpoint") << true;
        QTest::newRow("no breakpoint") << false;
    }
    void runFromTheHiddenDebuggerInFullScreen() {
        QFETCH(bool, breakpoint);
        TFormDebugger* d = DebuggerOnLoop(breakpoint);
        QVERIFY(d);
        QVERIFY(Settled(d));
        const QPoint place = d->frameGeometry().topLeft();
        MachineOwner& o = FormOwner(*form);
        QVERIFY(EnterFullScreen());
        QTRY_VERIFY_WITH_TIMEOUT(d->isHidden(), XWindowFocus::kCeilingMs);
        QVERIFY(XdoMainWindow::WaitActive(form.get()));
        QVERIFY(Key("alt+F3"));
        if (breakpoint) {
            QTRY_COMPARE_WITH_TIMEOUT(OwnerParts(o).screen->GetSizeMode(), form->WindowSize(), XWindowFocus::kCeilingMs);
            QVERIFY(form->ActionNamed(form->WindowSize() == 0 ? "MiSize100" : form->WindowSize() == 1 ? "MiSize200" : "MiSize300")
                        ->isChecked());
            QVERIFY(XdoMainWindow::WaitActive(d));
            QTRY_COMPARE_WITH_TIMEOUT(d->frameGeometry().topLeft(), place, XWindowFocus::kCeilingMs);
            QVERIFY(o.StoppedInDebugger());
            QCOMPARE(OwnerParts(o).cpu->PC, uint16_t(0x4002));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!o.StoppedInDebugger() && form->RunState() == 0, XWindowFocus::kCeilingMs);
            // Still full screen: the window manager may report the geometry of
            // its full-screen request more than once, but a left full screen
            // never comes back by itself.
            QTRY_VERIFY2_WITH_TIMEOUT(InFullScreen(), qPrintable(FullScreenState()), XWindowFocus::kCeilingMs);
            QVERIFY(Key("alt+Return"));
            QTRY_COMPARE_WITH_TIMEOUT(OwnerParts(o).screen->GetSizeMode(), form->WindowSize(), XWindowFocus::kCeilingMs);
            QVERIFY(XdoMainWindow::WaitActive(form.get()));
            QVERIFY(d->isHidden());
            QCOMPARE(form->RunState(), 0);
        }
    }
};

QTEST_MAIN(FullScreenToolWindowsTest)
#include "FullScreenToolWindowsTest.moc"

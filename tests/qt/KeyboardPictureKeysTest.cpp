// The keyboard picture used as a user uses it (events of the X server, under
// a window manager): opened from the Help menu it has the keyboard, Escape
// closes it, and the other keys typed over it are the emulated keyboard's.
#include <QtTest>

#include <QAction>
#include <QApplication>

#include "shell/FormMain.h"
#include "shell/help/FormKeyMap.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/XdoMainWindow.h"

class KeyboardPictureKeysTest : public QObject {
    Q_OBJECT

    XdoMainWindow x;

    TFormKeyMap* Open() {
        x.form->ActionNamed("MiKeyboard")->trigger();
        TFormKeyMap* map = x.form->FormKeyMap();
        if (!QTest::qWaitForWindowExposed(map, XWindowFocus::kCeilingMs) || !x.wm.Framed(map)) return nullptr;
        return map;
    }

private slots:
    void initTestCase() {
        if (const char* why = XdoMainWindow::Missing()) QSKIP(why);
        QVERIFY(x.wm.Start());
    }

    void init() { QVERIFY(x.Show()); }

    void cleanup() { x.Close(); }

    void escapeClosesIt() {
        QFETCH(bool, clicked);
        QVERIFY(XdoMainWindow::Activate(x.form.get()));
        TFormKeyMap* map = Open();
        QVERIFY(map);
        if (clicked) {
            // The user goes back to the main window, then clicks the picture.
            QVERIFY(XdoMainWindow::Activate(x.form.get()));
            const QPoint at = map->mapToGlobal(map->rect().center());
            QVERIFY(XdoMainWindow::Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}));
            QVERIFY(XdoMainWindow::Xdo({"click", "1"}));
        }
        QVERIFY(XdoMainWindow::WaitActive(map));
        QVERIFY(XdoMainWindow::Key("Escape"));
        QTRY_VERIFY_WITH_TIMEOUT(!map->isVisible(), XWindowFocus::kCeilingMs);
        // Opened again, it shows as before.
        QVERIFY(Open());
    }
    void escapeClosesIt_data() {
        QTest::addColumn<bool>("clicked");
        QTest::newRow("just opened") << false;
        QTest::newRow("clicked") << true;
    }

    // A user reads the picture while typing: the keys are down and up in the
    // machine's keyboard as in the main window.
    void otherKeysReachTheMachine() {
        TFormKeyMap* map = Open();
        QVERIFY(map);
        QVERIFY(XdoMainWindow::WaitActive(map));
        const HostKeyState& keys = x.form->Owner().KeyEvents().Live();
        QVERIFY(XdoMainWindow::Xdo({"keydown", "a"}));
        QTRY_VERIFY_WITH_TIMEOUT(keys.IsDown('A'), XWindowFocus::kCeilingMs);
        QVERIFY(XdoMainWindow::Xdo({"keyup", "a"}));
        QTRY_VERIFY_WITH_TIMEOUT(!keys.IsDown('A'), XWindowFocus::kCeilingMs);
        QVERIFY(map->isVisible());
        QVERIFY(XWindowFocus::IsActive(map));
    }
};

QTEST_MAIN(KeyboardPictureKeysTest)
#include "KeyboardPictureKeysTest.moc"

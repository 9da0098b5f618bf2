// Windows and dialogs stay on the screen across sessions on screens of
// another size. A session in an X server of the other size (this program
// again, in a second Xvfb with its own openbox) moves the main window, the
// tape browser, the printer output and the dialogs as a user does and quits,
// writing the configuration; the program started here on that configuration
// opens every window wholly on this screen and every dialog clear of the
// main window's title bar, menus and toolbar. A fresh configuration opens
// every tool window, the printer output included, clear of them too.
// CTest runs it at 1024x768 (the other session at 1920x1080) and at
// 1920x1080 (the other at 1024x768).
#include <QtTest>

#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include "shell/ScreenView.h"
#include "shell/help/FormKeyMap.h"
#include "shell/peripherals/FormPrint.h"
#include "shell/settings/FormSettings.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/XdoMainWindow.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/memrw/window/FormMemReadWrite.h"
#include "tools/poke/window/FormPoke.h"
#include "tools/tape/window/TapeBrowser.h"

namespace {
constexpr const char* kSessionFolder = "ORVIK_PLACES_SESSION";
}

class PlacesAcrossScreensTest : public QObject {
    Q_OBJECT

    TestWindowManager manager;
    MainWindowFixture w;
    QStringList problems;

    QRect Area() const { return w.form->screen()->availableGeometry(); }
    // The main window's title bar, menus and toolbar: its frame above the picture.
    QRect Bars() const {
        const QRect frame = w.form->frameGeometry();
        const int top = w.form->Screen()->mapToGlobal(QPoint(0, 0)).y();
        return QRect(frame.topLeft(), QPoint(frame.right(), top - 1));
    }
    static QString Describe(const QRect& r) {
        return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // The window's frame once shown, framed and at rest.
    QRect Frame(QWidget* window) {
        if (!QTest::qWaitFor([window] { return window->isVisible(); }, XWindowFocus::kCeilingMs) ||
            !QTest::qWaitForWindowExposed(window, XWindowFocus::kCeilingMs) || !manager.Framed(window)) {
            problems << window->objectName() + ": not shown or not framed";
            return {};
        }
        QRect last;
        int still = 0;
        (void)QTest::qWaitFor([&] {
            still = window->frameGeometry() == last ? still + 1 : 0;
            last = window->frameGeometry();
            return still >= 10;
        }, XWindowFocus::kCeilingMs);
        return window->frameGeometry();
    }
    // Records the frame when it is not wholly on the screen or, with
    // clearOfBars, when it covers the main window's bars.
    QRect Check(QWidget* window, bool clearOfBars) {
        const QRect f = Frame(window);
        if (f.isNull()) return f;
        if (!Area().contains(f)) problems << window->objectName() + ": frame " + Describe(f) + " off the screen " + Describe(Area());
        if (clearOfBars && f.intersects(Bars()))
            problems << window->objectName() + ": frame " + Describe(f) + " over the main window's bars " + Describe(Bars());
        return f;
    }

    // A key pressed by the user in the main window.
    void Key(const QString& keys) {
        (void)XdoMainWindow::Activate(w.form.get());
        XdoMainWindow::Key(keys);
    }
    // A click on the menu's item, as a user makes it.
    void MenuItem(const char* menuName, const char* itemName) {
        (void)XdoMainWindow::Activate(w.form.get());
        QMenuBar* bar = w.form->menuBar();
        QMenu* menu = w.form->findChild<QMenu*>(menuName);
        QAction* item = w.form->findChild<QAction*>(itemName);
        QVERIFY(menu && item);
        auto click = [](const QPoint& at) {
            return XdoMainWindow::Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}) &&
                   XdoMainWindow::Xdo({"click", "1"});
        };
        QVERIFY(click(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).center())));
        QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }, XWindowFocus::kCeilingMs));
        QTest::qWait(100);  // the menu at rest
        QVERIFY(click(menu->mapToGlobal(menu->actionGeometry(item).center())));
    }
    // Drags the window by its title bar so that its frame's corner goes there.
    bool MoveFrameTo(QWidget* window, const QPoint& corner) {
        const QRect from = Frame(window);
        if (from.isNull()) return false;
        const QPoint grab(from.left() + 60, (from.top() + window->geometry().top()) / 2);
        const QPoint to = grab + corner - from.topLeft();
        (void)XdoMainWindow::Drag(grab, to);
        const bool moved = QTest::qWaitFor([&] { return window->frameGeometry().topLeft() == corner; },
                                           XWindowFocus::kCeilingMs);
        if (!moved)
            problems << window->objectName() + ": dragged to " + Describe(window->frameGeometry()) + ", not to " +
                            QString("%1,%2").arg(corner.x()).arg(corner.y());
        return moved;
    }
    // Opens a modal dialog by open, runs body with it once shown, then
    // closes it with Escape as a user does.
    void Modal(QWidget* dialog, const std::function<void()>& open, const std::function<void(QWidget*)>& body) {
        bool seen = false;
        MainWindowFixture::WhenShown(dialog, [&, dialog] {
            seen = true;
            body(dialog);
            (void)XdoMainWindow::Activate(dialog);
            XdoMainWindow::Key("Escape");
        });
        open();
        (void)QTest::qWaitFor([&] { return seen && !dialog->isVisible(); }, 30000);
        if (!seen) problems << dialog->objectName() + ": never shown";
    }

    bool StartOn(const QString& folder) {
        TFormMain::SetProgramDirOverride(folder.toStdString());
        w.form = std::make_unique<TFormMain>(w.prompts);
        w.prompts.real = &DefaultPrompts();  // the dialogs are shown
        w.form->show();
        return QTest::qWaitForWindowExposed(w.form.get(), XWindowFocus::kCeilingMs) && manager.Framed(w.form.get()) &&
               QTest::qWaitFor([&] { return !w.form->FramePlacing(); }, XWindowFocus::kCeilingMs);
    }
    // The shipped configuration, muted; with model2A a Model-2A at 200 %.
    static bool MakeShipped(TestProgramDir& prog, bool model2A) {
        return prog.Make([model2A](QString& t) {
            if (model2A) {
                t.replace("current=\"Model-C2717\"", "current=\"Model-2A\"");
                t.replace("size=\"triple\"", "size=\"double\"");
            }
            t.replace("mute=\"false\"", "mute=\"true\"");
            t.replace("show-info-on-enter-full-screen=\"true\"", "show-info-on-enter-full-screen=\"false\"");
        });
    }

private slots:
    void initTestCase() {
        if (!TestWindowManager::OnX11()) QSKIP("window places are tested in an X server (xvfb-run)");
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed (scripts/install-deps.sh installs it)");
        if (const char* missing = XdoMainWindow::Missing()) QSKIP(missing);
        QVERIFY2(manager.Start(), "openbox did not start");
    }
    void cleanupTestCase() { manager.Stop(); }
    void init() { problems.clear(); }
    void cleanup() { w.Stop(); }

    // The other session, run by configurationFromAnotherScreen in an X server
    // of the other size on the program folder it names, arranges the windows
    // as a user might, none over the main window's bars: the main window in
    // the screen's top-left corner (on the large screen in its bottom-right
    // one), the tape browser in the top-right corner, the printer output in
    // the bottom-left one; the settings dialog dragged over the main window's
    // menus, the poke and the memory dialogs to the bottom corners. Then the
    // main window is closed.
    void otherSession() {
        const QString folder = qEnvironmentVariable(kSessionFolder);
        if (folder.isEmpty()) QSKIP("the other screen's session, run by configurationFromAnotherScreen");
        QVERIFY(StartOn(folder));
        // A little inside the edges, where the manager's edge resistance holds a dragged frame.
        const QRect area = Area().adjusted(8, 8, -8, -8);
        const QRect main = Frame(w.form.get());
        QVERIFY(MoveFrameTo(w.form.get(), area.width() >= 1920
                                              ? area.bottomRight() - QPoint(main.width() - 1, main.height() - 1)
                                              : area.topLeft()));
        const QRect moved = w.form->frameGeometry();

        Key("alt+t");
        const QRect tape = Frame(w.form->TapeBrowser());
        QVERIFY(MoveFrameTo(w.form->TapeBrowser(), QPoint(area.right() + 1 - tape.width(), area.top())));
        Key("alt+o");
        const QRect print = Frame(w.form->FormPrint());
        QVERIFY(MoveFrameTo(w.form->FormPrint(), QPoint(area.left(), area.bottom() + 1 - print.height())));
        for (QWidget* tool : {static_cast<QWidget*>(w.form->TapeBrowser()), static_cast<QWidget*>(w.form->FormPrint())})
            QVERIFY2(!tool->frameGeometry().intersects(Bars()), qPrintable(tool->objectName()));

        Modal(w.form->FormSettings(), [&] { Key("alt+g"); },
              [&](QWidget* d) { MoveFrameTo(d, moved.topLeft() + QPoint(78, 3)); });
        Modal(w.form->FormPoke(), [&] { MenuItem("MiFile", "MiPoke"); }, [&](QWidget* d) {
            const QRect f = Frame(d);
            MoveFrameTo(d, area.bottomRight() - QPoint(f.width() - 1, f.height() - 1));
        });
        Modal(w.form->FormMemReadWrite(), [&] { Key("alt+F11"); }, [&](QWidget* d) {
            const QRect f = Frame(d);
            MoveFrameTo(d, QPoint(area.left(), area.bottom() + 1 - f.height()));
        });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        // Closed by the user: the configuration is written.
        QVERIFY(XdoMainWindow::Activate(w.form.get()));
        XdoMainWindow::Key("alt+F4");
        QVERIFY(QTest::qWaitFor([&] { return !w.form->isVisible(); }, XWindowFocus::kCeilingMs));
        w.form.reset();
    }

    // A configuration written on a screen of the other size, read on this one.
    void configurationFromAnotherScreen() {
        const QString self = QCoreApplication::applicationFilePath();
        const QString other = QGuiApplication::primaryScreen()->size().width() >= 1920 ? "1024x768x24" : "1920x1080x24";
        w.prog = std::make_unique<TestProgramDir>();
        QVERIFY(MakeShipped(*w.prog, true));
        QProcess session;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSessionFolder, w.prog->Path());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        session.setProcessEnvironment(env);
        session.setProcessChannelMode(QProcess::MergedChannels);
        session.start("sh", {QStringLiteral(ORVIK_SOURCE_DIR "/tests/qt/xvfb-test.sh"), other, self, "otherSession"});
        QVERIFY(session.waitForFinished(600000));
        const QString log = QString::fromUtf8(session.readAll());
        QVERIFY2(session.exitCode() == 0 && log.contains("PASS   : PlacesAcrossScreensTest::otherSession"),
                 qPrintable(log));
        const QString text = QString::fromUtf8(w.prog->Read("Orvik.xml"));
        QVERIFY2(!text.contains("<Options x=\"0\" y=\"0\""), "the other session wrote no place");

        QVERIFY(StartOn(w.prog->Path()));
        Check(w.form.get(), false);
        Key("alt+t");
        Check(w.form->TapeBrowser(), true);
        // Without a place of its own it has no room clear of the bars beside
        // a main window moved onto this screen's middle: it hides least of them.
        Key("alt+o");
        Check(w.form->FormPrint(), Area().width() >= 1920);
        Modal(w.form->FormSettings(), [&] { Key("alt+g"); }, [&](QWidget* d) { Check(d, true); });
        Modal(w.form->FormPoke(), [&] { MenuItem("MiFile", "MiPoke"); }, [&](QWidget* d) { Check(d, true); });
        Modal(w.form->FormMemReadWrite(), [&] { Key("alt+F11"); }, [&](QWidget* d) { Check(d, true); });
        // Opened again, moved nowhere: the same holds.
        Modal(w.form->FormSettings(), [&] { Key("alt+g"); }, [&](QWidget* d) { Check(d, true); });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    // A fresh configuration: every tool window opened one after another, as
    // a user opens them, keeps clear of the main window's title bar, menus
    // and toolbar, and hides none of those open before it wholly; where the
    // screen has room (1920x1080) it keeps off their title bars too.
    void freshToolWindowsKeepClearOfTheBars() {
        w.prog = std::make_unique<TestProgramDir>();
        QVERIFY(MakeShipped(*w.prog, false));
        QVERIFY(StartOn(w.prog->Path()));
        std::vector<QRect> frames;
        const bool room = Area().width() >= 1920;
        auto open = [&](const QString& keys, QWidget* window) {
            Key(keys);
            const QRect f = Check(window, true);
            for (const QRect& o : frames) {
                const QRect title(o.topLeft(), QSize(o.width(), window->geometry().top() - f.top()));
                if (f.contains(o)) problems << window->objectName() + ": frame " + Describe(f) + " hides " + Describe(o);
                if (room && f.intersects(title))
                    problems << window->objectName() + ": frame " + Describe(f) + " over the title bar " + Describe(title);
            }
            frames.push_back(f);
        };
        open("alt+t", w.form->TapeBrowser());
        open("alt+o", w.form->FormPrint());
        open("alt+F12", w.form->FormDebugger());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }
};

QTEST_MAIN(PlacesAcrossScreensTest)
#include "PlacesAcrossScreensTest.moc"

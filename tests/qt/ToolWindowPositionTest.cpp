// Every tool window opens with its whole frame, title bar included, on the
// screen's available area under a window manager, wherever the configuration
// put it (the corner, far beyond the screen, before it); one without a stored
// position opens where it hides none of the main window's menus and toolbar.
// Runs on the screen of the X server it is given (CTest runs it at 1280x1024
// and at 1024x768).
#include <QtTest>

#include <QFileDialog>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

#include "shell/recording/FormActionRecording.h"
#include "shell/settings/FormSettings.h"
#include "shell/help/FormKeyMap.h"
#include "shell/ScreenView.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/XdoMainWindow.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/memrw/window/FormMemReadWrite.h"
#include "tools/poke/window/FormPoke.h"
#include "tools/tape/window/TapeBrowser.h"

class ToolWindowPositionTest : public QObject {
    Q_OBJECT

    TestWindowManager manager;
    MainWindowFixture w;
    QStringList problems;
    QMargins edges;  // of the last framed window

    // Waits until the window is framed and its frame has come to rest, then
    // records it when the frame is not wholly on the screen (or, with
    // clearOfMenus, when it covers the main window's menu bar or toolbar).
    // Returns the frame.
    QRect CheckFrame(QWidget* window, bool clearOfMenus = false) {
        (void)QTest::qWaitFor([window] { return window->isVisible(); }, XWindowFocus::kCeilingMs);  // a key's command comes later
        if (!QTest::qWaitForWindowExposed(window, XWindowFocus::kCeilingMs)) {
            problems << window->objectName() + ": not shown";
            return {};
        }
        // Now and then the toolkit does not learn a window's frame; its frame is
        // then the client area with the edges measured on the other windows.
        const bool framed = manager.Framed(window);
        if (!framed && edges.isNull()) {
            problems << window->objectName() + ": not framed";
            return {};
        }
        auto frameOf = [&] {
            if (framed) return window->frameGeometry();
            return window->geometry().marginsAdded(edges);
        };
        const QRect area = window->screen()->availableGeometry();
        auto onScreen = [&] { return area.contains(frameOf()); };
        QRect last;
        int still = 0;
        (void)QTest::qWaitFor([&] {
            still = frameOf() == last ? still + 1 : 0;
            last = frameOf();
            return onScreen() && still >= 10;
        }, XWindowFocus::kCeilingMs);
        if (framed) {
            const QRect f = window->frameGeometry(), c = window->geometry();
            edges = QMargins(c.left() - f.left(), c.top() - f.top(), f.right() - c.right(), f.bottom() - c.bottom());
        }
        const QRect f = frameOf();
        if (!onScreen())
            problems << QString("%1: frame %2,%3 %4x%5 outside %6,%7 %8x%9")
                            .arg(window->objectName())
                            .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
                            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
        if (clearOfMenus && f.intersects(MenusAndToolBar()))
            problems << QString("%1: frame %2,%3 %4x%5 over the main window's menus at %6,%7 %8x%9")
                            .arg(window->objectName())
                            .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
                            .arg(MenusAndToolBar().x()).arg(MenusAndToolBar().y())
                            .arg(MenusAndToolBar().width()).arg(MenusAndToolBar().height());
        return f;
    }
    QRect CheckModal(QDialog* window, const std::function<void()>& command, bool clearOfMenus = false) {
        bool seen = false;
        QRect frame;
        MainWindowFixture::WhenShown(window, [&, window] {
            frame = CheckFrame(window, clearOfMenus);
            seen = true;
            window->reject();
        });
        command();
        if (!seen) (void)QTest::qWaitFor([&] { return seen && !window->isVisible(); }, 15000);
        if (!seen) problems << window->objectName() + ": never shown";
        return frame;
    }
    // The main window's menu bar and toolbar on the screen.
    QRect MenusAndToolBar() const {
        QMenuBar* bar = w.form->menuBar();
        QToolBar* tools = w.form->findChild<QToolBar*>("ToolBar");
        return QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())
            .united(QRect(tools->mapToGlobal(QPoint(0, 0)), tools->size()));
    }
    // A key pressed by the user in the main window (xdotool).
    void Key(const QString& keys) {
        QProcess p;
        const QString xdotool = QStandardPaths::findExecutable("xdotool");
        p.start(xdotool, {"windowactivate", "--sync", QString::number(w.form->winId())});
        p.waitForFinished(XWindowFocus::kCeilingMs);
        w.form->activateWindow();
        (void)QTest::qWaitForWindowActive(w.form.get());
        p.start(xdotool, {"key", "--clearmodifiers", keys});
        p.waitForFinished(XWindowFocus::kCeilingMs);
    }

private slots:
    void initTestCase() {
        if (!TestWindowManager::OnX11()) QSKIP("window frames are tested in an X server (xvfb-run)");
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed (scripts/install-deps.sh installs it)");
        QVERIFY2(manager.Start(), "openbox did not start");
    }
    void cleanupTestCase() { manager.Stop(); }
    void cleanup() { w.Stop(); }

    void wholeFrameOnTheScreen_data() {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::newRow("top-left corner") << "0" << "0";
        QTest::newRow("beyond the bottom right") << "5000" << "5000";
        QTest::newRow("before the top left") << "-300" << "-300";
    }

    void wholeFrameOnTheScreen() {
        QFETCH(QString, x);
        QFETCH(QString, y);
        Start("normal", [&](QString& t) {
            for (const char* e : {"Options", "ActionRecording", "TapeBrowser", "Debugger", "Poke", "MemReadWrite"})
                t.replace(QString("<%1 x=\"0\" y=\"0\"").arg(e), QString("<%1 x=\"%2\" y=\"%3\"").arg(e, x, y));
        });
        if (QTest::currentTestFailed()) return;
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get(), XWindowFocus::kCeilingMs));

        w.form->MiDebuggerClick();
        CheckFrame(w.form->FormDebugger());
        w.form->FormDebugger()->close();
        w.form->MiTapeBrowserClick();
        CheckFrame(w.form->TapeBrowser());
        w.form->TapeBrowser()->hide();
        w.form->MiKeyboardClick();
        CheckFrame(w.form->FormKeyMap());
        w.form->FormKeyMap()->hide();
        CheckModal(w.form->FormPoke(), [&] { w.form->MiPokeClick(); });
        CheckModal(w.form->FormMemReadWrite(), [&] { w.form->MiLoadSaveMemClick(1); });
        CheckModal(w.form->FormSettings(), [&] { w.form->TBtnSettingsClick(); });
        TFormActionRecording* rec = w.form->FormActionRecording();
        rec->ShowStartPanel(true);
        CheckModal(rec, [&] { rec->exec(); });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    // The main window's picture on the screen.
    QRect Picture() const {
        QWidget* picture = w.form->Screen();
        return QRect(picture->mapToGlobal(QPoint(0, 0)), picture->size());
    }
    // The muted main window at that size on a new program folder whose
    // configuration edit changes; its modal windows are shown.
    void Start(const QString& size, const std::function<void(QString&)>& edit = {}) {
        problems.clear();
        edges = QMargins();
        w.Make([&](QString& t) {
            t.replace("size=\"triple\"", "size=\"" + size + "\"");
            t.replace("mute=\"false\"", "mute=\"true\"");
            if (edit) edit(t);
        });
        if (QTest::currentTestFailed()) return;
        w.prompts.real = &DefaultPrompts();
        w.Open();
    }
    // Starts on the shipped configuration (no stored positions) at that size.
    bool StartShipped(const QString& size) {
        Start(size);
        if (QTest::currentTestFailed()) return false;
        if (!QTest::qWaitForWindowExposed(w.form.get(), XWindowFocus::kCeilingMs) || !manager.Framed(w.form.get()))
            return false;
        // The main window at rest in its place.
        return QTest::qWaitFor([&] { return !w.form->FramePlacing(); }, XWindowFocus::kCeilingMs);
    }

    // Tool windows without a stored position, opened one after another as a
    // user opens them: each keeps clear of the main window's menus and of the
    // tool windows open before it while the screen has room for that (1920x1080);
    // where it has not (1024x768), none covers the whole picture.
    void toolWindowsKeepClearOfEachOther_data() {
        QTest::addColumn<QString>("size");
        QTest::newRow("100 %") << "normal";
        QTest::newRow("200 %") << "double";
    }
    void toolWindowsKeepClearOfEachOther() {
        QFETCH(QString, size);
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) QSKIP("xdotool is not installed");
        QVERIFY(StartShipped(size));
        Key("alt+t");
        const QRect tape = CheckFrame(w.form->TapeBrowser(), true);
        Key("alt+F12");
        const QRect debugger = CheckFrame(w.form->FormDebugger(), true);
        TFormActionRecording* rec = w.form->FormActionRecording();
        rec->ShowStartPanel(false);
        rec->show();
        const QRect recording = CheckFrame(rec, true);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        const QRect area = w.form->screen()->availableGeometry();
        const QRect picture = Picture();
        qInfo() << "screen" << area << "main" << w.form->frameGeometry() << "tape" << tape << "debugger" << debugger
                << "recording" << recording;
        for (const QRect& f : {tape, debugger, recording})
            QVERIFY2(!f.contains(picture), "a tool window covers the whole picture");
        if (area.width() >= 1920) {
            QVERIFY2(!debugger.intersects(tape), "the debugger over the tape browser");
            QVERIFY2(!recording.intersects(tape) && !recording.intersects(debugger), "the recording window over another");
        }
    }

    // Dialogs open centred over the main window's picture where the main
    // window is now, below its menus; one the user moved keeps its place
    // beside the main window.
    void dialogsFollowTheMainWindow() {
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) QSKIP("xdotool is not installed");
        QVERIFY(StartShipped("normal"));
        // Opens by keys, takes the frame once at rest (dragged by moveBy
        // first), and closes with Escape.
        auto frameOf = [&](const QString& keys, QWidget* known, const QPoint& moveBy = QPoint()) {
            QRect frame;
            bool seen = false;
            QTimer timer;
            connect(&timer, &QTimer::timeout, this, [&] {
                QWidget* d = known ? known : qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (seen || !d || !d->isVisible()) return;
                seen = true;
                frame = CheckFrame(d);
                if (!moveBy.isNull()) {
                    const QPoint grab(frame.center().x(), (frame.top() + d->geometry().top()) / 2);
                    (void)XdoMainWindow::Drag(grab, grab + moveBy);
                    (void)QTest::qWaitFor([&] { return d->frameGeometry().topLeft() == frame.topLeft() + moveBy; },
                                          XWindowFocus::kCeilingMs);
                    QTest::qWait(200);  // the manager's last move
                    frame = d->frameGeometry();
                }
                (void)XdoMainWindow::Activate(d);
                XdoMainWindow::Key("Escape");
            });
            timer.start(20);
            Key(keys);
            (void)QTest::qWaitFor([&] { return seen && !QApplication::activeModalWidget(); }, 15000);
            if (!seen) problems << keys + ": no dialog";
            return frame;
        };
        // The main window dragged by its title bar.
        auto moveMain = [&](const QPoint& delta) {
            const QRect from = w.form->frameGeometry();
            const QPoint grab(from.center().x(), (from.top() + w.form->geometry().top()) / 2);
            return XdoMainWindow::Drag(grab, grab + delta) &&
                   QTest::qWaitFor([&] { return w.form->frameGeometry().topLeft() == from.topLeft() + delta; },
                                   XWindowFocus::kCeilingMs);
        };
        auto centredOverPicture = [&](const QRect& f) {
            return std::abs(f.center().x() - Picture().center().x()) <= 1 && f.top() >= Picture().top() &&
                   !f.intersects(MenusAndToolBar());
        };
        // Where the screens of the tests have room for the dialogs centred.
        QVERIFY(moveMain(QPoint(160, 10)));
        const QRect settings = frameOf("alt+g", w.form->FormSettings());
        const QRect tapeFile = frameOf("alt+F2", nullptr);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        QVERIFY(centredOverPicture(settings));
        QVERIFY(centredOverPicture(tapeFile));

        // The main window moved: they follow it.
        const QPoint delta(150, 80);
        QVERIFY(moveMain(delta));
        const QRect settings2 = frameOf("alt+g", w.form->FormSettings(), QPoint(-60, 30));
        const QRect tapeFile2 = frameOf("alt+F2", nullptr);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        QCOMPARE(settings2.topLeft(), settings.topLeft() + delta + QPoint(-60, 30));
        QCOMPARE(tapeFile2.topLeft(), tapeFile.topLeft() + delta);
        QVERIFY(centredOverPicture(tapeFile2));

        // Moved by the user, the settings dialog keeps its place beside the main window.
        const QPoint back(-100, -50);
        QVERIFY(moveMain(back));
        const QRect settings3 = frameOf("alt+g", w.form->FormSettings());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        QCOMPARE(settings3.topLeft(), settings2.topLeft() + back);
    }

    // With no stored position (the shipped x="0" y="0", or none at all) each
    // window opens clear of the main window's menus and toolbar, also the
    // settings dialog at its second opening and after a restart, with the
    // position it had stored at the exit.
    void withoutAStoredPositionNoWindowHidesTheMenus_data() {
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<QString>("size");
        QTest::newRow("shipped x=0 y=0, 200 %") << true << "double";
        QTest::newRow("no x and y, 200 %") << false << "double";
        QTest::newRow("shipped x=0 y=0, 300 % where it fits") << true << "triple";
    }
    void withoutAStoredPositionNoWindowHidesTheMenus() {
        QFETCH(bool, attributes);
        QFETCH(QString, size);
        if (QStandardPaths::findExecutable("xdotool").isEmpty()) QSKIP("xdotool is not installed");
        Start(size, [&](QString& t) {
            for (const char* e : {"Options", "ActionRecording", "TapeBrowser", "Debugger", "Poke", "MemReadWrite"}) {
                const QString shipped = QString("<%1 x=\"0\" y=\"0\"").arg(e);
                QVERIFY(t.contains(shipped));
                if (!attributes) t.replace(shipped, QString("<%1").arg(e));
            }
        });
        if (QTest::currentTestFailed()) return;
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get(), XWindowFocus::kCeilingMs));
        QVERIFY(manager.Framed(w.form.get()));
        QTest::qWait(300);  // the main window in its place

        Key("alt+t");
        CheckFrame(w.form->TapeBrowser(), true);
        Key("alt+F12");
        CheckFrame(w.form->FormDebugger(), true);
        w.form->FormDebugger()->close();
        w.form->TapeBrowser()->hide();
        CheckModal(w.form->FormMemReadWrite(), [&] { Key("alt+F11"); }, true);
        CheckModal(w.form->FormPoke(), [&] { w.form->MiPokeClick(); }, true);
        TFormActionRecording* rec = w.form->FormActionRecording();
        rec->ShowStartPanel(true);
        CheckModal(rec, [&] { rec->exec(); }, true);
        const QRect first = CheckModal(w.form->FormSettings(), [&] { Key("alt+g"); }, true);
        const QRect second = CheckModal(w.form->FormSettings(), [&] { Key("alt+g"); }, true);
        QCOMPARE(second.topLeft(), first.topLeft());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));

        // The exit stores where the dialog was; the next start opens it there.
        QVERIFY(w.form->close());
        w.form.reset();
        const QString text = QString::fromUtf8(w.prog->Read("Orvik.xml"));
        const QRegularExpressionMatch x = QRegularExpression("<Options [^>]*\\bx=\"(-?\\d+)\"").match(text);
        const QRegularExpressionMatch y = QRegularExpression("<Options [^>]*\\by=\"(-?\\d+)\"").match(text);
        QVERIFY2(x.hasMatch() && y.hasMatch(), "no position stored for the settings dialog");
        QCOMPARE(QPoint(x.captured(1).toInt(), y.captured(1).toInt()), first.topLeft());
        w.form = std::make_unique<TFormMain>(w.prompts);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get(), XWindowFocus::kCeilingMs));
        QVERIFY(manager.Framed(w.form.get()));
        QTest::qWait(300);
        const QRect again = CheckModal(w.form->FormSettings(), [&] { Key("alt+g"); }, true);
        QCOMPARE(again.topLeft(), first.topLeft());
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }
};

QTEST_MAIN(ToolWindowPositionTest)
#include "ToolWindowPositionTest.moc"

// A file named on the command line opens once the main window is placed, in a
// real X server with a window manager: a box it shows stands over the shown
// window (never alone on an empty screen), and the window keeps its place.
#include <QtTest>

#include <memory>

#include "shell/FormMain.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/TestProgramDir.h"
#include "tests/qt/TestWindowManager.h"

class CommandLineFileTest : public QObject {
    Q_OBJECT

    TestWindowManager manager;

private slots:
    void initTestCase() {
        if (!TestWindowManager::OnX11()) QSKIP("window placement is tested in an X server (xvfb-run)");
        if (TestWindowManager::Program().isEmpty())
            QSKIP("openbox is not installed (scripts/install-deps.sh installs it)");
        QVERIFY2(manager.Start(), "openbox did not start");
    }
    void cleanup() { TFormMain::SetProgramDirOverride(""); }
    void cleanupTestCase() { manager.Stop(); }

    void boxOfAFileThatDoesNotOpenShowsOverThePlacedWindow_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("snapshot") << "gone.psn" << "Open snapshot";
        QTest::newRow("tape") << "gone.ptp" << "Open tape";  // told by the tape browser, never shown yet
    }
    void boxOfAFileThatDoesNotOpenShowsOverThePlacedWindow() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        const QPoint where(150, 90);
        TestProgramDir prog;
        QVERIFY(prog.Make([&](QString& t) {
            t.replace("<Screen x=\"0\" y=\"0\"", QString("<Screen x=\"%1\" y=\"%2\"").arg(where.x()).arg(where.y()));
            t.replace("size=\"triple\"", "size=\"normal\"");
            t.replace("mute=\"false\"", "mute=\"true\"");
        }));
        TFormMain::SetProgramDirOverride(prog.Path().toStdString());
        FakePrompts prompts;
        auto form = std::make_unique<TFormMain>(prompts);
        QCOMPARE(ApplicationTag, 0);
        // What the screen shows when the box comes.
        struct AtTheBox {
            bool shown = false, exposed = false, overTheWindow = false;
            QPoint frame;
            int runState = -9;
        } at;
        prompts.onBox = [&](const FakePrompts::Box& box) {
            at.shown = form->isVisible();
            at.exposed = form->windowHandle() && form->windowHandle()->isExposed();
            at.overTheWindow = box.parent && box.parent->window() == form.get() && box.parent->isVisible();
            at.frame = form->frameGeometry().topLeft();
            at.runState = form->RunState();
        };
        form->SetCommandLineFile(prog.Path(name));
        form->show();
        QTRY_COMPARE_WITH_TIMEOUT(prompts.boxes.size(), size_t(1), XWindowFocus::kCeilingMs);
        QCOMPARE(prompts.boxes.front().title, title);
        QVERIFY(at.shown && at.exposed);
        QVERIFY(at.overTheWindow);
        QCOMPARE(at.frame, where);  // placed, as without a file
        QVERIFY(at.runState != 0);   // the machine runs only after the file
        QTRY_COMPARE(form->RunState(), 0);
        QVERIFY(!form->CommandLineFileWaits());
        // A frame the manager brings after the placer stopped waiting for one
        // (a loaded host) is put in place when it comes.
        QTRY_COMPARE_WITH_TIMEOUT(form->frameGeometry().topLeft(), where, XWindowFocus::kCeilingMs);
        form.reset();
    }
};

QTEST_MAIN(CommandLineFileTest)
#include "CommandLineFileTest.moc"

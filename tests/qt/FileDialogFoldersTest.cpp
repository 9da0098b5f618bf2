// Where the file dialogs start, under a real X server with a window manager,
// opened and answered with real key and pointer events (xdotool): with
// nothing used yet each starts in the user's home, never in the folder that
// holds the configuration; afterwards each reopens in the folder last used
// for its kind of file, and a dialog of another kind does not follow it.
#include <QtTest>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include "common/Paths.h"
#include "shell/FirstStartPanel.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/XdoMainWindow.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/debugger/window/FormDisass.h"
#include "tools/tape/window/TapeBrowser.h"

namespace {

QFileDialog* ShownFileDialog() {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return d && d->isVisible() ? d : nullptr;
}

QString Clean(const QString& folder) { return QDir(folder).canonicalPath(); }

}  // namespace

class FileDialogFoldersTest : public QObject {
    Q_OBJECT

    XdoMainWindow x;
    QTemporaryDir home;

    // Starts the window on a fresh configuration without monitor ROMs (as on
    // a first start), the user's files being the home folder.
    // again: on the program folder and configuration of the last start.
    bool Start(bool again = false) {
        if (!again) x.Make([](QString& t) { t.replace("mute=\"false\"", "mute=\"true\""); }, true);
        x.prompts.real = &DefaultPrompts();  // the real file dialogs
        if (!QTest::currentTestFailed()) x.Open();
        if (QTest::currentTestFailed()) return false;
        SetUserFilesDir(home.path().toStdString());
        if (!QTest::qWaitForWindowExposed(x.form.get(), XWindowFocus::kCeilingMs) || !x.wm.Framed(x.form.get())) return false;
        // Clicked where the window has come to rest, with the first-start panel shown.
        QRect last;
        int still = 0;
        (void)QTest::qWaitFor([&] {
            const QRect now = x.form->frameGeometry();
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10 && RomFolderButton() && RomFolderButton()->isVisible();
        }, XWindowFocus::kCeilingMs);
        return XdoMainWindow::Activate(x.form.get());
    }
    // Quits as the user does (Alt+F4 on the main window), and starts again.
    bool Restart() {
        if (!XdoMainWindow::Activate(x.form.get()) || !XdoMainWindow::Key("alt+F4")) return false;
        if (!QTest::qWaitFor([&] { return !x.form->isVisible(); }, XWindowFocus::kCeilingMs)) return false;
        x.form.reset();  // the configuration is written back
        return Start(true);
    }

    // Runs open, which shows a file dialog; answer then acts on the dialog
    // (typing a path, Escape). Returns the folder the dialog showed at first.
    // clickFirst: the button that shows the file dialog in the window that
    // open shows first (the memory window's file button, say).
    QString FolderShown(const std::function<void()>& open, const QString& answer = QString(),
                        const char* clickFirst = nullptr) {
        QString shown = "(no file dialog)";
        bool answered = false, clicked = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (answered) {
                // A dialog the command shows after the file dialog (the ROM folder's list) is closed.
                if (auto* d = qobject_cast<QDialog*>(modal); d && !qobject_cast<QFileDialog*>(d)) d->reject();
                return;
            }
            if (clickFirst && !clicked && modal && !qobject_cast<QFileDialog*>(modal)) {
                auto* button = modal->findChild<QWidget*>(clickFirst);
                if (!button || !button->isVisible() || !QTest::qWaitForWindowExposed(modal, XWindowFocus::kCeilingMs))
                    return;
                clicked = true;
                XdoMainWindow::Activate(modal);
                XdoMainWindow::Click(button);
                return;
            }
            QFileDialog* d = ShownFileDialog();
            if (!d || !QTest::qWaitForWindowExposed(d, XWindowFocus::kCeilingMs)) return;
            answered = true;
            shown = Clean(d->directory().absolutePath());
            XdoMainWindow::Activate(d);
            if (answer.isEmpty()) {
                XdoMainWindow::Key("Escape");
            } else {
                XdoMainWindow::TypeText(answer);
                XdoMainWindow::Key("Return");
            }
        });
        timer.start(20);
        open();
        (void)QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); },
                              XWindowFocus::kCeilingMs);
        timer.stop();
        return shown;
    }

    void Key(const char* keys) {
        XdoMainWindow::Activate(x.form.get());
        XdoMainWindow::Key(keys);
    }
    // A click on the main window, once it is the active one again (a dialog
    // just closed may still stand over the button until the window manager
    // has taken it away).
    bool ClickInForm(QWidget* w) { return XdoMainWindow::Activate(x.form.get()) && XdoMainWindow::Click(w); }
    QToolButton* OpenButton() { return x.form->findChild<QToolButton*>("TBtnOpen"); }
    QPushButton* RomFolderButton() { return x.form->findChild<QPushButton*>("BtnRomFolder"); }
    // A click on a button of the debugger's disassembly window, shown.
    bool ClickInDisassembler(const char* name) {
        if (!x.form->FormDebugger() || !x.form->FormDebugger()->isVisible()) x.form->MiDebuggerClick();
        TFormDebugger* debugger = x.form->FormDebugger();
        if (!debugger || !QTest::qWaitForWindowExposed(debugger, XWindowFocus::kCeilingMs)) return false;
        QWidget* disass = debugger->FormDisass();
        if (!disass->isVisible()) debugger->SbDisassClick();
        if (!QTest::qWaitForWindowExposed(disass, XWindowFocus::kCeilingMs) || !x.wm.Framed(disass)) return false;
        return XdoMainWindow::Activate(disass) && XdoMainWindow::Click(disass->findChild<QWidget*>(name));
    }
    // The tape browser's "add a file as a block with a header", in edit mode.
    void AddFileToTape() {
        TFormTapeBrowser* b = x.form->TapeBrowser();
        InsertTapeButton();
        if (!b->Deck().EditMode()) b->SBtnEditTapeClick();
        b->findChild<QAction*>("PiAddFileAsHeaderBlock")->trigger();  // a menu item of the list
    }
    QToolButton* InsertTapeButton() {
        TFormTapeBrowser* b = x.form->TapeBrowser();
        if (b->isHidden()) {
            x.form->MiTapeBrowserClick();
            (void)QTest::qWaitForWindowExposed(b);
            (void)x.wm.Framed(b);
        }
        return b->findChild<QToolButton*>("SBtnInsertTape");
    }

private slots:
    void initTestCase() {
        if (const char* missing = XdoMainWindow::Missing()) QSKIP(missing);
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed");
        QVERIFY(home.isValid());
        QVERIFY2(x.wm.Start(), "openbox did not start");
    }
    void cleanupTestCase() { x.wm.Stop(); }
    void cleanup() {
        x.Close();
        SetUserFilesDir("");
    }

    void withNothingUsedEveryDialogStartsInTheHome_data() {
        QTest::addColumn<int>("command");
        QTest::newRow("open (toolbar)") << 0;
        QTest::newRow("open tape (Alt+F2)") << 1;
        QTest::newRow("open snapshot (Shift+Alt+F2)") << 2;
        QTest::newRow("save snapshot (Alt+F7)") << 3;
        QTest::newRow("save picture") << 4;
        QTest::newRow("ROM folder (first start)") << 5;
        QTest::newRow("insert tape (tape browser)") << 6;
    }
    void withNothingUsedEveryDialogStartsInTheHome() {
        QFETCH(int, command);
        QVERIFY(Start());
        const std::function<void()> open[] = {
            [&] { QVERIFY(ClickInForm(OpenButton())); },
            [&] { Key("alt+F2"); },
            [&] { Key("shift+alt+F2"); },
            [&] { Key("alt+F7"); },
            [&] { x.form->MiPictureBmpClick(); },  // a menu item without a shortcut
            [&] { QVERIFY(ClickInForm(RomFolderButton())); },
            [&] { QVERIFY(XdoMainWindow::Click(InsertTapeButton())); },
        };
        const QString shown = FolderShown(open[command]);
        QCOMPARE(shown, Clean(home.path()));
        QVERIFY(shown != Clean(x.prog->Path()));
    }

    void eachKindReopensWhereItWasLastUsed() {
        QVERIFY(Start());
        const QString snaps = home.path() + "/snaps", pictures = home.path() + "/pictures",
                      roms = home.path() + "/roms";
        for (const QString& d : {snaps, pictures, roms}) QVERIFY(QDir().mkpath(d));

        // A snapshot saved in a folder of its own: both snapshot dialogs start there.
        QCOMPARE(FolderShown([&] { Key("alt+F7"); }, snaps + "/first.psn"), Clean(home.path()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(snaps + "/first.psn"), XWindowFocus::kCeilingMs);
        QCOMPARE(FolderShown([&] { Key("alt+F7"); }), Clean(snaps));
        QCOMPARE(FolderShown([&] { Key("shift+alt+F2"); }), Clean(snaps));
        // The open button follows the file last used, the snapshot.
        QCOMPARE(FolderShown([&] { QVERIFY(ClickInForm(OpenButton())); }), Clean(snaps));

        // Pictures keep their own folder.
        QCOMPARE(FolderShown([&] { x.form->MiPictureBmpClick(); }, pictures + "/screen.bmp"), Clean(home.path()));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pictures + "/screen.bmp"), XWindowFocus::kCeilingMs);
        QCOMPARE(FolderShown([&] { x.form->MiPictureBmpClick(); }), Clean(pictures));
        QCOMPARE(FolderShown([&] { Key("alt+F7"); }), Clean(snaps));

        // The ROM folder chosen last.
        QCOMPARE(FolderShown([&] { QVERIFY(ClickInForm(RomFolderButton())); }, roms), Clean(home.path()));
        QCOMPARE(FolderShown([&] { QVERIFY(ClickInForm(RomFolderButton())); }), Clean(roms));
    }

    // One kind after another, as a day's session goes: each kind's dialogs,
    // open and save alike, start in the folder of the last file of that kind,
    // whichever other kinds were opened or saved between.
    void aDaysSessionKeepsEachKindInItsFolder() {
        QVERIFY(Start());
        const QString recs = home.path() + "/recordings", tapes = home.path() + "/tapes",
                      dumps = home.path() + "/dumps", roms = home.path() + "/roms";
        for (const QString& d : {recs, tapes, dumps, roms}) QVERIFY(QDir().mkpath(d));
        QFile dump(dumps + "/ram.bin");
        QVERIFY(dump.open(QIODevice::WriteOnly) && dump.write(QByteArray(256, '\0')) == 256);
        dump.close();

        // A recording saved in its folder: playing one back starts there.
        QCOMPARE(FolderShown([&] { x.form->MiCreatePrcClick(); }, recs + "/day.prc"), Clean(home.path()));
        QCOMPARE(FolderShown([&] { x.form->MiPlaybackPrcClick(); }), Clean(recs));

        // The tape's save question, as the monitor's save makes a new tape:
        // not the recordings' folder; then the open tape command starts in the new tape's.
        QCOMPARE(FolderShown([&] {
                     std::string path;
                     x.form->TapeBrowser()->AskSaveTapeFile(path);
                 }, tapes + "/new.ptp"),
                 Clean(home.path()));
        QCOMPARE(FolderShown([&] { Key("alt+F2"); }), Clean(tapes));

        // A memory file loaded: saving memory starts in its folder, not the tape's.
        QCOMPARE(FolderShown([&] { Key("alt+F11"); }, dumps + "/ram.bin", "SbSelectFile"), Clean(home.path()));
        QCOMPARE(FolderShown([&] { Key("shift+alt+F11"); }, QString(), "SbSelectFile"), Clean(dumps));

        // The ROM folder chosen: the monitor ROM of a model without one starts there.
        QCOMPARE(FolderShown([&] { QVERIFY(ClickInForm(RomFolderButton())); }, roms), Clean(home.path()));
        QCOMPARE(FolderShown([&] { Key("alt+m"); }, QString(), "SbMonOpen"), Clean(roms));

        // Each kind still where it was left.
        QCOMPARE(FolderShown([&] { x.form->MiPlaybackPrcClick(); }), Clean(recs));
        QCOMPARE(FolderShown([&] { XdoMainWindow::Click(InsertTapeButton()); }), Clean(tapes));
        QCOMPARE(FolderShown([&] { Key("alt+F11"); }, QString(), "SbSelectFile"), Clean(dumps));
    }

    // The folders of one session are where the next one starts, kind by kind.
    void eachKindsFolderSurvivesARestart() {
        QVERIFY(Start());
        // Folders of this session's own: no file there yet to be replaced.
        const QString day = home.path() + "/restart";
        const QString tapes = day + "/tapes2", dumps = day + "/dumps", pictures = day + "/pictures",
                      recs = day + "/recordings", lists = day + "/lists";
        for (const QString& d : {tapes, dumps, pictures, recs, lists}) QVERIFY(QDir().mkpath(d));
        QFile areas(lists + "/areas.txt");
        QVERIFY(areas.open(QIODevice::WriteOnly) && areas.write("4000 40FF\r\n") > 0);
        areas.close();

        // A tape saved into another folder, as "Save selected as a new PTP" does.
        QCOMPARE(FolderShown([&] {
                     std::string path;
                     x.form->TapeBrowser()->AskSaveTapeFile(path);
                 }, tapes + "/new.ptp"),
                 Clean(home.path()));
        // Memory saved (its file chosen; the window then closed unsaved).
        QCOMPARE(FolderShown([&] { Key("shift+alt+F11"); }, dumps + "/ram.bin", "SbSelectFile"), Clean(home.path()));
        QCOMPARE(FolderShown([&] { x.form->MiPictureBmpClick(); }, pictures + "/screen.bmp"), Clean(home.path()));
        QCOMPARE(FolderShown([&] { x.form->MiCreatePrcClick(); }, recs + "/day.prc"), Clean(home.path()));
        // The disassembler's list of areas loaded.
        QCOMPARE(FolderShown([&] { QVERIFY(ClickInDisassembler("BtnLoad")); }, lists + "/areas.txt"),
                 Clean(home.path()));
        // Files added to a tape do not follow the list of areas.
        QCOMPARE(FolderShown([&] { AddFileToTape(); }), Clean(home.path()));

        x.form->TapeBrowser()->LeaveEditModeUnasked();  // the main window does not close in edit mode
        QVERIFY(Restart());
        QCOMPARE(FolderShown([&] { Key("alt+F2"); }), Clean(tapes));
        QCOMPARE(FolderShown([&] { XdoMainWindow::Click(InsertTapeButton()); }), Clean(tapes));
        QCOMPARE(FolderShown([&] { Key("alt+F11"); }, QString(), "SbSelectFile"), Clean(dumps));
        QCOMPARE(FolderShown([&] { Key("shift+alt+F11"); }, QString(), "SbSelectFile"), Clean(dumps));
        QCOMPARE(FolderShown([&] { x.form->MiPictureBmpClick(); }), Clean(pictures));
        QCOMPARE(FolderShown([&] { x.form->MiPlaybackPrcClick(); }), Clean(recs));
        QCOMPARE(FolderShown([&] { QVERIFY(ClickInDisassembler("BtnLoad")); }), Clean(lists));
        QCOMPARE(FolderShown([&] { AddFileToTape(); }), Clean(home.path()));
    }
};

QTEST_MAIN(FileDialogFoldersTest)
#include "FileDialogFoldersTest.moc"

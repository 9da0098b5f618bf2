// The main window in-process, offscreen, on a temporary program folder.
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

#include <cstdio>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "common/Config.h"
#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "machine/core/ChangeCodes.h"
#include "common/Startup.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/owner/SnapshotCommands.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/Pmd32.h"
#include "platform/KeyState.h"
#include "shell/help/FormKeyMap.h"
#include "shell/FormMain.h"
#include "shell/InstanceChannel.h"
#include "shell/ProgramEntry.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/NullSoundOutput.h"
#include "tools/tape/window/TapeBrowser.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

class FormMainTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    // The boxes of the start stay in prompts.
    void Start(const std::function<void(QString&)>& edit = {}) {
        Make(edit);
        if (!QTest::currentTestFailed()) Open();
    }
    static void Replace(QString& text, const QString& from, const QString& to) {
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(from, to);
    }
    void WaitForSlices() {
        const int32_t start = FormOwner(*form).GetSliceCount();
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).GetSliceCount() > start + 2, 10000);
    }

private slots:
    // Sound shows on, and can be switched, only while a stream plays it: an
    // ALSA output that discards the sound (alsa-null.conf) gives one for
    // the sound toggle and the sound recording, also on a machine without a sound card.
    void initTestCase() {
        UseNullSoundOutput();
    }
    void cleanup() { Stop(); }

    void startupFaultsSetTheTagAndNeverShow() {
        for (int kind = 0; kind < 2; ++kind) {
            TestProgramDir p;
            QVERIFY(p.Make());
            if (kind == 0)
                p.Write("Orvik.xml", "<broken");
            else
                p.Write("Orvik.xml", QByteArray(p.Read("Orvik.xml")).replace("version=\"", "version=\"x"));
            const QByteArray before = p.Read("Orvik.xml");
            TFormMain::SetProgramDirOverride(p.Path().toStdString());
            {
                TFormMain f;
                QCOMPARE(ApplicationTag, kind == 0 ? TFormMain::kConfigUnreadable : TFormMain::kVersionMismatch);
                QVERIFY(!f.FirstShowPending());
                QCOMPARE(f.Closing(), 1);
                QVERIFY(!f.XMLDoc().Active());
            }
            QCOMPARE(p.Read("Orvik.xml"), before);
        }
    }

    void firstShowingBuildsFromEveryCodeAndRuns() {
        Start([](QString& t) {
            Replace(t, "current=\"Model-C2717\"", "current=\"Model-2A\"");
            Replace(t, "change-zy=\"false\"", "change-zy=\"true\"");
            Replace(t, "color-profile=\"multicolor\"", "color-profile=\"mono\"");
            Replace(t, "mute=\"false\"", "mute=\"true\"");
            Replace(t, "size=\"triple\"", "size=\"double\"");
            Replace(t, "lpt-port=\"1,378\"", "lpt-port=\"2,278\"");
        });
        MachineOwner& o = FormOwner(*form);
        QVERIFY(OwnerParts(o).cpu.get() && OwnerParts(o).memory.get() && OwnerParts(o).systemPio.get());
        QCOMPARE(o.GetModel(), int(kModel2A));   // code 1
        QCOMPARE(int(OwnerParts(o).systemPio->changeZy), 1);           // code 8
        QCOMPARE(OwnerParts(o).screen->GetColorProfile(), 0);          // code 4
        QVERIFY(form->Muted());                                 // code 6
        QCOMPARE(form->WindowSize(), 1);
        QVERIFY(form->ActionNamed("MiSize200")->isChecked());
        QCOMPARE(OwnerParts(o).screen->GetSizeMode(), 1);
        QCOMPARE(form->LedState(), 0u);
        QCOMPARE(form->RunState(), 0);
        WaitForSlices();
        // The language of the configuration translated the window.
        QCOMPARE(form->ActionNamed("MiExit")->text(), QString("Exit"));
        // Names for the language file.
        for (const char* n : {"MiExit", "MiPaused", "MiReset", "MiHardReset", "MiSound", "MiFocusPause", "MiSize100",
                              "MiSizeFull", "MiPictureClip", "MiPictureBmp", "MiRecordSound", "TBtnReset",
                              "TBtnRunPause", "TBtnSound"})
            QVERIFY2(form->ActionNamed(n), n);
        for (const char* n : {"MainMenu", "ToolBar", "Panel", "ImageModel", "LabelCpuUsage", "ImageSound", "ImageTape",
                              "ImageDisk", "ImageLedYellow", "ImageLedRed", "ImageLedBlue", "MiFile", "MiView", "MiEmul"})
            QVERIFY2(form->findChild<QObject*>(n), n);
    }

    // A box raised while the pages load at the start has its texts: the
    // language is loaded before them.
    void startUpBoxesHaveTheirTexts() {
        Start([](QString& t) {
            Replace(t, "type=\"none\" on-lpt=\"false\"", "type=\"bt100\" on-lpt=\"true\"");
            Replace(t, "lpt-port=\"1,378\"", "lpt-port=\"97,378\"");  // no such port
        });
        QCOMPARE(prompts.Warnings().size(), 1);
        const FakePrompts::Box& box = prompts.boxes.front();
        QVERIFY(!box.title.isEmpty());
        QVERIFY2(box.text.contains("888"), qPrintable(box.text));  // 378h
    }

    // A disk image that images.cfg keeps out of its drive is reported, and
    // one whose file cannot be opened too.
    void unmountedDiskImagesAreReported_data() {
        QTest::addColumn<QByteArray>("imagesCfg");  // "-": none
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no images.cfg") << QByteArray("-") << false << "text.MountP32.CfgMissing";
        QTest::newRow("no line") << QByteArray("* disks\r\n.DSK 80 9 2\r\n") << false << "text.MountP32.CfgNoLine";
        QTest::newRow("bad line") << QByteArray(".P32 80 99 2\r\n") << false << "text.MountP32.CfgMalformed";
        QTest::newRow("read-only") << QByteArray(".P32 80 36 2\r\n") << true << "text.MountP32.NotOpened";
    }
    void unmountedDiskImagesAreReported() {
        QFETCH(QByteArray, imagesCfg);
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        if (readOnly && geteuid() == 0) QSKIP("root opens a read-only file for writing");
        Make([](QString& t) {
            Replace(t, "<PMD-32 connected=\"false\" extra-commands=\"false\">",
                    "<PMD-32 connected=\"true\" extra-commands=\"true\">");
            Replace(t, "<DriveA write-protect=\"false\"/>", "<DriveA write-protect=\"false\">sd/disk.p32</DriveA>");
            Replace(t, "<SD-Root/>", "<SD-Root>sd</SD-Root>");
        });
        QVERIFY(QDir(prog->Path()).mkdir("sd"));
        QVERIFY(prog->Write("sd/disk.p32", QByteArray(368640, '\xE5')));
        if (imagesCfg != "-") QVERIFY(prog->Write("sd/images.cfg", imagesCfg));
        if (readOnly) QVERIFY(QFile::setPermissions(prog->Path("sd/disk.p32"), QFileDevice::ReadOwner));
        Open();
        QVERIFY(OwnerParts(FormOwner(*form)).pmd32.get());
        QCOMPARE(prompts.Warnings(), QStringList{"PMD-32 disk unit"});
        const QString text = prompts.Texts(FakePrompts::Kind::Warning).front();
        QVERIFY2(text.startsWith("Drive A is empty") && text.contains(prog->Path("sd/disk.p32")), qPrintable(text));
        QVERIFY2(text.endsWith(QString::fromStdString(LangText("FormMain", reason.toStdString()))), qPrintable(text));
        // Applied again (the machine built again), the same image is told again.
        prompts.Clear();
        form->ApplySettings(form->DocumentSettings(), {.model = true});
        QCOMPARE(prompts.Warnings().size(), 1);
    }

    // A chosen image whose file is not there, or is no file, is told at the
    // start like any other that does not mount (drive, path, why), never
    // opened (a named pipe would hold the start), and stays chosen.
    void disksThatAreNoFilesAreReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("problem");
        QTest::newRow("missing") << "missing" << int(FileProblem::Missing);
        QTest::newRow("folder") << "folder" << int(FileProblem::Folder);
        QTest::newRow("named pipe") << "fifo" << int(FileProblem::NotRegular);
        QTest::newRow("link loop") << "loop" << int(FileProblem::LinkLoop);
        QTest::newRow("dangling link") << "dangling" << int(FileProblem::DanglingLink);
    }
    void disksThatAreNoFilesAreReported() {
        QFETCH(QString, kind);
        QFETCH(int, problem);
        Make([](QString& t) {
            Replace(t, "<PMD-32 connected=\"false\"", "<PMD-32 connected=\"true\"");
            Replace(t, "<DriveB write-protect=\"false\"/>", "<DriveB write-protect=\"false\">disk.p32</DriveB>");
        });
        const QByteArray disk = prog->Path("disk.p32").toLocal8Bit();
        if (kind == "folder") QVERIFY(QDir(prog->Path()).mkdir("disk.p32"));
        if (kind == "fifo") QCOMPARE(mkfifo(disk.constData(), 0600), 0);
        if (kind == "loop") QCOMPARE(symlink("disk.p32", disk.constData()), 0);
        if (kind == "dangling") QCOMPARE(symlink("gone.p32", disk.constData()), 0);
        Open();
        QVERIFY(OwnerParts(FormOwner(*form)).pmd32.get());
        QCOMPARE(prompts.Warnings(), QStringList{"PMD-32 disk unit"});
        const QString text = prompts.Texts(FakePrompts::Kind::Warning).front();
        QVERIFY2(text.startsWith("Drive B is empty") && text.contains(prog->Path("disk.p32")), qPrintable(text));
        const std::string why = LangFileProblem(FileProblem(problem), 0);
        QVERIFY(!why.empty());
        QVERIFY2(text.contains(QString::fromStdString(why)), qPrintable(text));
        QVERIFY2(text.contains(QString::fromStdString(LangText("FormMain", "text.MountP32.Kept"))), qPrintable(text));
        QCOMPARE(OwnerParts(FormOwner(*form)).pmd32->Drive(1).handle, -1);
        QCOMPARE(QString::fromStdString(ReadElementText(
                     FindChildElement(FindChildElement(ConfigSection("Storages"), "PMD-32"), "DriveB"))),
                 QString("disk.p32"));
        // Applied again (the machine built again), it is told again; an empty drive is never told.
        prompts.Clear();
        form->ApplySettings(form->DocumentSettings(), {.model = true});
        QCOMPARE(prompts.Warnings().size(), 1);
    }

    // A file handed over that does not open: one box names it and gives the
    // system's reason, whatever its kind, and the machine runs on.
    void handedOverFilesThatDoNotOpenSayWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("problem");
        QTest::newRow("missing snapshot") << "gone.psn" << false << "Open snapshot" << int(FileProblem::Missing);
        QTest::newRow("snapshot folder") << "dir.psn" << true << "Open snapshot" << int(FileProblem::Folder);
        QTest::newRow("missing recording") << "gone.prc" << false << "Open action recording"
                                           << int(FileProblem::Missing);
        QTest::newRow("missing memory file") << "gone.bin" << false << "Load file into memory"
                                             << int(FileProblem::Missing);
        QTest::newRow("missing tape") << "gone.ptp" << false << "Open tape" << int(FileProblem::Missing);
        QTest::newRow("tape folder") << "dir.ptp" << true << "Open tape" << int(FileProblem::Folder);
    }
    void handedOverFilesThatDoNotOpenSayWhy() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, title);
        QFETCH(int, problem);
        Start();
        if (folder) QVERIFY(QDir(prog->Path()).mkdir(name));
        prompts.Clear();
        form->OnOpenFile(prog->Path(name).toStdString());
        QCOMPARE(prompts.AllTitles(), QStringList{title});
        const QString text = prompts.boxes.front().text;
        QVERIFY2(text.contains(prog->Path(name) + " cannot be opened."), qPrintable(text));
        const QString why = QString::fromStdString(LangFileProblem(FileProblem(problem), 0));
        QVERIFY2(!why.isEmpty() && text.endsWith(why), qPrintable(text));
        QVERIFY(prompts.dialogs.isEmpty());  // no memory window for a file that is not there
        QCOMPARE(form->RunState(), 0);
    }

    // A snapshot, a recording's neighbour and a tape whose names are not UTF-8,
    // named on the command line: opened by the bytes of their names (the
    // argument's text has lost them), and shown readably.
    void commandLineFilesOpenByTheBytesOfTheirNames() {
        Start();
        const std::string folder = QDir(prog->Path()).absolutePath().toStdString();
        const std::string snapshot = folder + "/caf\xE9.psn";  // Latin-1
        QVERIFY(FormOwner(*form).SaveSnapshot(snapshot, 0, SnapshotSaveOptions{}) > 0);
        const std::string tape = folder + "/p\xE1ska.ptp";
        {
            // Written by the bytes of its name.
            FILE* out = std::fopen(tape.c_str(), "wb");
            QVERIFY(out);
            unsigned char block[2 + 100] = {100, 0};  // one headless block of 100 bytes
            for (int i = 2; i < 102; ++i) block[i] = static_cast<unsigned char>(i);
            QCOMPARE(std::fwrite(block, 1, sizeof block, out), sizeof block);
            std::fclose(out);
        }
        form.reset();
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(folder)));
        for (const std::string& path : {snapshot, tape}) {
            const std::string name = path.substr(folder.size() + 1);
            QByteArray arg = QByteArray::fromStdString(name);
            char program[] = "orvik";
            char* argv[] = {program, arg.data()};
            const QString file = QString::fromLocal8Bit(arg);  // as the command line's parser sees it
            QVERIFY(file.toLocal8Bit() != arg);
            const std::string bytes = CommandLineFileBytes(2, argv, file);
            QCOMPARE(bytes, path);
            Open([&bytes](TFormMain& f) { f.SetCommandLineFileBytes(bytes); });
            QTRY_VERIFY(!form->CommandLineFileWaits());
            QVERIFY2(prompts.boxes.empty(), qPrintable(prompts.AllTitles().join('\n')));
            QCOMPARE(form->LastOpenedFile(), QString::fromStdString(DisplayedPath(path)));
            QVERIFY(form->LastOpenedFile().contains(QChar(0xFFFD)));
            if (path == tape) QCOMPARE(form->TapeBrowser()->Deck().TapePath(), tape);
            form.reset();
        }
        QDir::setCurrent(before);
    }

    void screenSizeFromConfig_data() {
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("normal") << "normal" << 0;
        QTest::newRow("double") << "double" << 1;
        QTest::newRow("triple") << "triple" << 2;
        QTest::newRow("unknown") << "big" << 2;
    }
    void screenSizeFromConfig() {
        QFETCH(QString, size);
        QFETCH(int, expected);
        Start([&](QString& t) { Replace(t, "size=\"triple\"", "size=\"" + size + "\""); });
        QCOMPARE(form->WindowSize(), expected);
        // The start's port word (wide screen) reaches the screen on a tick of
        // the emulation thread, and the window follows it.
        QTRY_VERIFY_WITH_TIMEOUT((OwnerParts(FormOwner(*form)).systemPio->changeWord.load() & 1) == 0, 60000);
        const int w = ScreenDAD85::WidthOf(expected, OwnerParts(FormOwner(*form)).screen->IsWideMode()) + 1;
        QTRY_COMPARE_WITH_TIMEOUT(form->width(), w, 60000);
    }

    void closingStoresWindowStateAndSaves() {
        Start([](QString& t) { Replace(t, "size=\"triple\"", "size=\"normal\""); });
        form->ActionNamed("MiFocusPause")->trigger();
        form->move(40, 30);
        const QPoint at = form->pos();
        form->ActionNamed("MiExit")->trigger();
        QCOMPARE(form->Closing(), 1);
        QCOMPARE(form->RunState(), 1);
        form.reset();
        ConfigDocument doc;
        QCOMPARE(doc.Open(prog->Path("Orvik.xml").toStdString(), VersionString), 0);
        pugi::xml_node root = doc.Root();
        QVERIFY(ReadAttrBool(FindChildElement(root, "General"), "pause-on-focus-lost", false));
        pugi::xml_node screen = FindChildElement(root, "Screen");
        QCOMPARE(ReadAttrInt(screen, "x", -1), at.x());
        QCOMPARE(ReadAttrInt(screen, "y", -1), at.y());
        QCOMPARE(ReadAttrString(screen, "size"), std::string("normal"));
        doc.Deactivate();
    }

    // A hand-edited file without Screen gets the section back at exit, with
    // the window position in it.
    void closingCreatesAMissingScreenSection() {
        Start([](QString& t) {
            const int from = t.indexOf("<Screen ");
            const int to = t.indexOf("/>", from);
            QVERIFY(from >= 0 && to > from);
            t.remove(from, to + 2 - from);
        });
        form->move(50, 20);
        const QPoint at = form->pos();
        form->ActionNamed("MiExit")->trigger();
        form.reset();
        QVERIFY(prompts.Errors().isEmpty());
        ConfigDocument doc;
        QCOMPARE(doc.Open(prog->Path("Orvik.xml").toStdString(), VersionString), 0);
        pugi::xml_node screen = FindChildElement(doc.Root(), "Screen");
        QVERIFY(screen);
        QCOMPARE(ReadAttrInt(screen, "x", -1), at.x());
        QCOMPARE(ReadAttrInt(screen, "y", -1), at.y());
        QCOMPARE(ReadAttrString(screen, "size"), std::string("triple"));
        doc.Deactivate();
    }

    // A configuration that cannot be written back at exit is reported.
    void failedConfigurationSaveIsReported() {
        Start();
        form->ActionNamed("MiExit")->trigger();
        const QString folder = prog->Path();
        const QString moved = prog->dir.path() + "-moved";
        QVERIFY(QDir().rename(prog->dir.path(), moved));  // the folder is gone: no temporary file
        form.reset();
        QVERIFY(QDir().rename(moved, prog->dir.path()));
        QCOMPARE(prompts.Errors(), QStringList{"Configuration"});
    }

    void refusedCloseLeavesTheMachineRunning() {
        Start();
        // The tape browser is editing: no closing.
        QVERIFY(form->TapeBrowser()->Deck().EditTapeClick(true));
        QVERIFY(form->TapeBrowser()->EditMode());
        form->MiExitClick();
        QVERIFY(form->isVisible());
        QCOMPARE(form->Closing(), 0);  // the timers keep working
        QCOMPARE(form->RunState(), 0);
        WaitForSlices();
        QVERIFY(form->TapeBrowser()->Deck().EditTapeClick(true));
        QVERIFY(!form->TapeBrowser()->EditMode());
        form->MiExitClick();
        QCOMPARE(form->Closing(), 1);
    }

    void fullScreenAndBackRestoresSizeAndPosition() {
        Start([](QString& t) { Replace(t, "size=\"triple\"", "size=\"double\""); });
        const QSize before = form->size();
        const QPoint at = form->pos();
        QAction* full = form->ActionNamed("MiSizeFull");
        full->trigger();
        QCOMPARE(prompts.Infos().size(), 1);
        QVERIFY(OwnerParts(FormOwner(*form)).screen->IsFullScreen());
        QCOMPARE(OwnerParts(FormOwner(*form)).screen->GetSizeMode(), 3);
        QVERIFY(!form->ActionNamed("MiPictureBmp")->isEnabled());  // file menu off
        full->trigger();
        QCOMPARE(OwnerParts(FormOwner(*form)).screen->GetSizeMode(), 1);
        QCOMPARE(form->WindowSize(), 1);
        QVERIFY(form->ActionNamed("MiSize200")->isChecked());
        QVERIFY(!full->isChecked());
        QVERIFY(form->ActionNamed("MiPictureBmp")->isEnabled());
        QCOMPARE(form->size(), before);
        QCOMPARE(form->pos(), at);
        // Closing from full screen stores the size used before.
        full->trigger();
        form->close();
        form.reset();
        QVERIFY(prog->Read("Orvik.xml").contains("size=\"double\""));
    }

    void sizeItemAlreadyCheckedDoesNothingAndNoInfoBoxWhenOff() {
        Start([](QString& t) {
            Replace(t, "size=\"triple\"", "size=\"normal\"");
            Replace(t, "show-info-on-enter-full-screen=\"true\"", "show-info-on-enter-full-screen=\"false\"");
        });
        const QSize before = form->size();
        form->ActionNamed("MiSize100")->trigger();
        QVERIFY(form->ActionNamed("MiSize100")->isChecked());
        QCOMPARE(form->size(), before);
        form->ActionNamed("MiSize300")->trigger();
        QCOMPARE(form->WindowSize(), 2);
        QVERIFY(!form->ActionNamed("MiSize100")->isChecked());
        form->ActionNamed("MiSizeFull")->trigger();
        QCOMPARE(prompts.Infos().size(), 0);
    }

    void typedKeysReachTheMatrix() {
        Start();
        SystemPIO* pio = OwnerParts(FormOwner(*form)).systemPio.get();
        // The window posts the key at once; the machine takes it at a slice boundary.
        const HostKeyState& live = FormOwner(*form).KeyEvents().Live();
        QTest::keyPress(form.get(), Qt::Key_Q);
        QVERIFY(live.IsDown('Q'));
        // A key wakes the machine at once: the slice may be taking it right
        // now, and the matrix follows the key state in that slice.
        QTRY_VERIFY_WITH_TIMEOUT(OwnerParts(FormOwner(*form)).keys.IsDown('Q'), 10000);
        form->TimerRefreshControlsTimer();
        QTRY_VERIFY_WITH_TIMEOUT(pio->matrix[0].load() & 0x04, 10000);  // Q: column 0, row bit 04h
        QTest::keyRelease(form.get(), Qt::Key_Q);
        QVERIFY(!live.IsDown('Q'));
        QTRY_VERIFY_WITH_TIMEOUT(!OwnerParts(FormOwner(*form)).keys.IsDown('Q'), 10000);
        form->TimerRefreshControlsTimer();
        QTRY_COMPARE_WITH_TIMEOUT(int(pio->matrix[0].load() & 0x04), 0, 10000);
        // Keypad digits are told apart from the digit row.
        QTest::keyPress(form.get(), Qt::Key_5, Qt::KeypadModifier);
        QVERIFY(live.IsDown(VK_NUMPAD5));
        QVERIFY(!live.IsDown('5'));
        QTRY_VERIFY_WITH_TIMEOUT(OwnerParts(FormOwner(*form)).keys.IsDown(VK_NUMPAD5), 10000);
        QVERIFY(!OwnerParts(FormOwner(*form)).keys.IsDown('5'));
        // Losing the focus releases every key.
        QEvent change(QEvent::ActivationChange);
        QApplication::sendEvent(form.get(), &change);
        if (!form->isActiveWindow()) {
            QVERIFY(!live.IsDown(VK_NUMPAD5));
            QTRY_VERIFY_WITH_TIMEOUT(!OwnerParts(FormOwner(*form)).keys.IsDown(VK_NUMPAD5), 10000);
        }
    }

    void keyboardPictureFollowsTheChangeZySetting() {
        Start();
        QCOMPARE(int(OwnerParts(FormOwner(*form)).systemPio->changeZy), 0);
        form->MiKeyboardClick();
        QVERIFY(!form->FormKeyMap()->ChangeZy());
        // The setting changed while the picture is open (change code 8).
        ConfigSectionForWrite("Controls").child("Keyboard").attribute("change-zy").set_value("true");
        form->ApplySettings(form->DocumentSettings());
        QCOMPARE(int(OwnerParts(FormOwner(*form)).systemPio->changeZy), 1);
        QVERIFY(form->FormKeyMap()->ChangeZy());
        form->FormKeyMap()->hide();
    }

    void pauseStopsSlicesAndRunResumes() {
        Start();
        WaitForSlices();
        form->ActionNamed("TBtnRunPause")->trigger();
        QCOMPARE(form->RunState(), 1);
        QVERIFY(form->ActionNamed("MiPaused")->isChecked());
        QCOMPARE(form->ImageIndex(form->ActionNamed("TBtnRunPause")), 4);
        const int32_t count = FormOwner(*form).GetSliceCount();
        QTest::qWait(100);
        QCOMPARE(FormOwner(*form).GetSliceCount(), count);
        form->ActionNamed("MiPaused")->trigger();
        QCOMPARE(form->RunState(), 0);
        QCOMPARE(form->ImageIndex(form->ActionNamed("TBtnRunPause")), 5);
        WaitForSlices();
    }

    void resetAndColdRestart() {
        Start();
        MachineOwner& o = FormOwner(*form);
        // Reset runs the machine even when it was paused.
        form->TBtnRunPauseClick();
        form->ActionNamed("MiReset")->trigger();
        QCOMPARE(form->RunState(), 0);
        // While the debugger holds the machine it stays stopped after a reset.
        o.StopInDebugger();
        form->TBtnResetClick();
        QCOMPARE(form->RunState(), 1);
        QCOMPARE(int(OwnerParts(o).cpu->PC), 0);
        // Cold restart rebuilds the machine from the configuration.
        OwnerParts(o).memory->WriteByte(0x4000, 0x5A);
        OwnerParts(o).cpu->PC = 0x1234;
        form->ActionNamed("MiHardReset")->trigger();
        QCOMPARE(form->RunState(), 1);
        QCOMPARE(int(OwnerParts(o).cpu->PC), 0);
        QVERIFY(OwnerParts(o).memory->ReadByte(0x4000) != 0x5A);
        o.PostDebuggerRun([] { return DebuggerState::Running; });
        QTRY_VERIFY(o.GetDebuggerState() == DebuggerState::Running);
        form->MiHardResetClick();
        QCOMPARE(form->RunState(), 0);
    }

    void ledsFollowTheSystemPort_data() {
        QTest::addColumn<int>("leds");
        for (int v : {0, 1, 2, 4, 5, 7, 0}) QTest::newRow(qPrintable(QString::number(v))) << v;
    }
    void ledsFollowTheSystemPort() {
        Start();
        QFETCH(int, leds);
        OwnerParts(FormOwner(*form)).systemPio->leds.store(static_cast<uint8_t>(leds));
        form->TimerRefreshControlsTimer();
        QCOMPARE(int(form->LedState()), leds);
        static const char* const names[3] = {"ImageLedYellow", "ImageLedRed", "ImageLedBlue"};
        for (int i = 0; i < 3; ++i) {
            auto* led = form->findChild<QObject*>(names[i]);
            QCOMPARE(form->ImageIndex(led), (leds >> i & 1) ? (1 << i) : 0);
        }
    }

    void focusPausingParksTheRunState() {
        Start();
        form->ApplDeactivate();
        QCOMPARE(form->RunState(), 1);
        form->ApplActivate();
        QCOMPARE(form->RunState(), 0);
        form->TBtnRunPauseClick();  // paused by the user
        form->ApplDeactivate();
        form->ApplActivate();
        QCOMPARE(form->RunState(), 1);
    }

    void muteClickIsStored() {
        Start();
        QVERIFY(!form->Muted());
        form->ActionNamed("MiSound")->trigger();
        QVERIFY(form->Muted());
        QVERIFY(!form->ActionNamed("MiSound")->isChecked());
        QCOMPARE(form->ImageIndex(form->ActionNamed("TBtnSound")), 7);
        QVERIFY(ReadAttrBool(ConfigSection("Sound"), "mute", false));
        form->ActionNamed("TBtnSound")->trigger();
        QVERIFY(!form->Muted());
        QVERIFY(!ReadAttrBool(ConfigSection("Sound"), "mute", true));
    }

    void waveRecordingStartsAndStops() {
        Start([](QString& t) { Replace(t, "device-index=\"-1\"", "device-index=\"0\""); });
        if (!OwnerParts(FormOwner(*form)).sound.get()) QSKIP("no sound driver could be made");
        const QString target = prog->Path("rec.wav");
        prompts.paths = {target.toStdString()};
        if (!OwnerParts(FormOwner(*form)).sound->IsStreamOpen()) {
            // No audio device: the recording cannot start, the user is told
            // why (before any file is asked for) and the menu stays as it was.
            form->ActionNamed("MiRecordSound")->trigger();
            QCOMPARE(prompts.Infos().size(), 1);
            QVERIFY(prompts.files.empty());
            QVERIFY(!form->IsRecordingWave());
            QVERIFY(prompts.Errors().isEmpty());  // one box says why, no failure reported besides
            QCOMPARE(form->SoundTag(), 0);
            QCOMPARE(form->ActionNamed("MiRecordSound")->text(), QString("Record sound..."));
            QCOMPARE(form->RunState(), 0);
            QSKIP("no audio stream: recording itself not tried");
        }
        form->ActionNamed("MiRecordSound")->trigger();
        QCOMPARE(prompts.files.size(), size_t(1));
        QCOMPARE(prompts.files[0].ext, std::string("wav"));
        QVERIFY(form->IsRecordingWave());
        QCOMPARE(form->SoundTag(), 0x0C0D);
        QCOMPARE(form->ImageIndex(form->findChild<QObject*>("ImageSound")), 12);
        QCOMPARE(form->ActionNamed("MiRecordSound")->text(), QString("Stop sound recording"));
        QCOMPARE(form->RunState(), 0);
        for (int i = 0; i < 25; ++i) form->TimerRefreshControlsTimer();
        QCOMPARE(form->ImageIndex(form->findChild<QObject*>("ImageSound")), 13);
        form->ActionNamed("MiRecordSound")->trigger();
        QVERIFY(!form->IsRecordingWave());
        QCOMPARE(form->SoundTag(), 0);
        QCOMPARE(form->ActionNamed("MiRecordSound")->text(), QString("Record sound..."));
        QCOMPARE(prog->Read("rec.wav").left(4), QByteArray("RIFF"));
    }

    void handedOverFilesReachTheWindowAfterItsFirstShowing() {
        prog = std::make_unique<TestProgramDir>();
        QVERIFY(prog->Make());
        TFormMain::SetProgramDirOverride(prog->Path().toStdString());
        InstanceChannel first(prog->Path("orvik"));
        QVERIFY(!first.CheckInstance({}, "/"));
        form = std::make_unique<TFormMain>(prompts);
        form->SetInstanceChannel(&first);
        form->SetCommandLineFile("/games/start.ptp");
        // A second start while the first is still starting.
        InstanceChannel early(prog->Path("orvik"));
        QVERIFY(early.CheckInstance("early.ptp", "/games"));
        QTest::qWait(100);
        QCOMPARE(form->OpenedFileCount(), 0);
        form->show();
        QTRY_COMPARE(form->OpenedFileCount(), 2);
        QCOMPARE(form->LastOpenedFile(), QString("/games/early.ptp"));
        InstanceChannel later(prog->Path("orvik"));
        QVERIFY(later.CheckInstance("", "/games"));  // only activates
        QVERIFY(later.CheckInstance("b.psn", "/x"));
        QTRY_COMPARE(form->OpenedFileCount(), 3);
        QCOMPARE(form->LastOpenedFile(), QString("/x/b.psn"));
        form.reset();
    }

    // A second start (the built program, given the name's bytes by a shell)
    // hands over a tape whose name is not UTF-8 and holds a control
    // character: the running window opens it by those bytes, and the
    // configuration it then writes is well-formed XML that reads back to them.
    void aNameThatIsNotTextIsHandedOverAndStoredWellFormed() {
        prog = std::make_unique<TestProgramDir>();
        QVERIFY(prog->Make({}, true));
        TFormMain::SetProgramDirOverride(prog->Path().toStdString());
        const std::string folder = QDir(prog->Path()).absolutePath().toStdString();
        const std::string name = "p\xE1ska\x01.ptp";  // Latin-1 a-acute, then U+0001
        const std::string tape = folder + "/" + name;
        {
            FILE* out = std::fopen(tape.c_str(), "wb");
            QVERIFY(out);
            unsigned char block[2 + 100] = {100, 0};  // one headless block of 100 bytes
            QCOMPARE(std::fwrite(block, 1, sizeof block, out), sizeof block);
            std::fclose(out);
        }
        InstanceChannel first(prog->Path("orvik"));
        QVERIFY(!first.CheckInstance({}, "/"));
        prompts = FakePrompts();
        form = std::make_unique<TFormMain>(prompts);
        form->SetInstanceChannel(&first);
        form->show();
        QTRY_VERIFY(!form->CommandLineFileWaits());

        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(prog->Path());
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        // The name relative to the working folder, as bytes only a shell can give.
        second.start("/bin/sh", {"-c", "exec \"$0\" \"$(printf 'p\\341ska\\001.ptp')\"", prog->Path("orvik")});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(form->OpenedFileCount(), 1);
        QVERIFY2(prompts.boxes.empty(), qPrintable(prompts.AllTitles().join('\n')));
        QCOMPARE(form->TapeBrowser()->Deck().TapePath(), tape);
        QCOMPARE(form->LastOpenedFile(), QString::fromStdString(DisplayedPath(tape)));
        form.reset();

        QFile saved(prog->Path("Orvik.xml"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray text = saved.readAll();
        QXmlStreamReader reader(text);
        while (!reader.atEnd()) reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        pugi::xml_document doc;
        QVERIFY(doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_ws_pcdata));
        const pugi::xml_node root = doc.document_element();
        QCOMPARE(ReadElementText(FindChildElement(root, "TapeBrowser")), name);
        QCOMPARE(ReadElementText(FindChildElement(FindChildElement(root, "Recent"), "RecentFile")), name);
        std::remove(tape.c_str());  // a name the temporary folder's removal cannot spell
    }

    void bmpPictureIsSaved() {
        Start();
        const QString target = prog->Path("shot.bmp");
        prompts.paths = {target.toStdString()};
        form->ActionNamed("MiPictureBmp")->trigger();
        QCOMPARE(prompts.files.size(), size_t(1));
        QCOMPARE(prompts.files[0].ext, std::string("bmp"));
        QCOMPARE(prog->Read("shot.bmp").left(2), QByteArray("BM"));
        QCOMPARE(form->RunState(), 0);
        // Cancel: nothing written, the machine runs again.
        QFile::remove(target);
        prompts.paths = {""};
        form->ActionNamed("MiPictureBmp")->trigger();
        QVERIFY(!QFile::exists(target));
        QCOMPARE(form->RunState(), 0);
        QVERIFY(prompts.Errors().isEmpty());
        // A picture that cannot be written is reported; the machine runs on.
        prompts.paths = {prog->Path("missing/shot.bmp").toStdString()};
        form->ActionNamed("MiPictureBmp")->trigger();
        QCOMPARE(prompts.Errors(), QStringList{"Save picture"});
        QCOMPARE(form->RunState(), 0);
        WaitForSlices();
    }
};

QTEST_MAIN(FormMainTest)
#include "FormMainTest.moc"

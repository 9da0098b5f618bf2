// A quit signal (SIGTERM from a desktop session's logout, SIGINT from Ctrl+C,
// SIGHUP from a closed terminal) ends the built program as its close does.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

#include <sys/mount.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "machine/owner/SnapshotCommands.h"
#include "machine/recording/RecordingSession.h"
#include "shell/FormMain.h"
#include "shell/ProgramEntry.h"
#include "shell/recording/FormActionRecording.h"
#include "shell/settings/FormSettings.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/support/SmallMount.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/tape/window/TapeBrowser.h"
#include "tests/qt/FormOwner.h"

namespace {

// The monitor ROM: writes 5Ah to byte 0 of the ROM/RAM module's RAM disk,
// then A5h to byte 4000h, which moves the module's window, so that byte 0
// reaches the image file at once and A5h waits in the window; then halts.
QByteArray MonitorRom() {
    QByteArray rom(4096, '\xFF');
    const unsigned char code[] = {
        0x3E, 0x80, 0xD3, 0xFB,  // MVI A,80h; OUT FBh: all 8255 ports outputs, address 0
        0x3E, 0x5A, 0xD3, 0xE8,  // MVI A,5Ah; OUT E8h: RAM disk byte 0
        0x3E, 0x40, 0xD3, 0xFA,  // MVI A,40h; OUT FAh: address 4000h
        0x3E, 0xA5, 0xD3, 0xE8,  // MVI A,A5h; OUT E8h: RAM disk byte 4000h
        0x76,                    // HLT
    };
    for (size_t i = 0; i < sizeof code; ++i) rom[qsizetype(i)] = char(code[i]);
    return rom;
}

char At(const QByteArray& bytes, qsizetype i) { return i < bytes.size() ? bytes[i] : char(0x11); }

// The configuration with the monitor ROM and the RAM disk, without
// pause-on-focus-lost (the close writes it) and muted.
void EditConfiguration(QString& t) {
    t.replace(" pause-on-focus-lost=\"false\"", "");
    t.replace("mute=\"false\"", "mute=\"true\"");
    t.replace("device-index=\"-1\"", "device-index=\"-2\"");  // no sound library
    t.replace("<RomFile/>", "<RomFile>monitor.rom</RomFile>");
    t.replace("<RaomModule inserted=\"false\" name=\"\" hw-version=\"chtf\" write-protect=\"false\"/>",
              "<RaomModule inserted=\"true\" name=\"\" hw-version=\"kuvi\" "
              "write-protect=\"false\">disk.rwm</RaomModule>");
}

// A tape of two headless blocks of 100 bytes.
QByteArray TwoBlockTape() {
    QByteArray tape;
    for (int block = 0; block < 2; ++block) {
        tape.append(char(100)).append(char(0));
        for (int i = 0; i < 100; ++i) tape.append(char(i + block));
    }
    return tape;
}

// ---- the program in a window state (the test's own executable, started with
// kStateVariable set, runs the program and takes it into that state) ----

constexpr const char* kStateVariable = "ORVIK_TEST_QUIT_STATE";

QString ConfigDir() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvik/"; }

TFormMain* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TFormMain*>(w)) return form;
    return nullptr;
}

template <class T>
T* Modal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// The machine has run its program up to the write that reaches the image.
bool MachineRan() {
    QFile disk(ConfigDir() + "disk.rwm");
    return disk.open(QIODevice::ReadOnly) && disk.read(1) == QByteArray(1, '\x5A');
}

void Say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Takes the program into the state, then says READY on its standard output.
class StateDriver : public QObject {
public:
    explicit StateDriver(QString state_) : QObject(qApp), state(std::move(state_)) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Tick(); });
        timer->start(20);
    }

private:
    // Later: runs f from the event loop (a dialog it opens runs its own loop).
    static void Later(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

    void Tick() {
        if (ready) return;
        // For a report of where it stopped: each modal window as it comes.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != lastModal) {
            lastModal = modal;
            Say(qPrintable(QString("MODAL %1 %2").arg(modal->metaObject()->className(), modal->windowTitle())));
        }
        if (state == "start-up box") {
            if (QWidget* box = QApplication::activeModalWidget(); box && box->objectName() == "StartupErrorBox")
                Ready();
            return;
        }
        if (state == "save failure at exit") {
            if (auto* box = Modal<QMessageBox>(); box && box->isVisible() && entered) Ready();
        }
        TFormMain* form = MainWindow();
        if (!entered) {
            if (!form || !form->isVisible() || form->FirstShowPending() || form->CommandLineFileWaits() ||
                form->RunState() != 0 || !MachineRan())
                return;
            entered = true;
            Say("ENTERING");
            Enter(*form);
            return;
        }
        if (form && Reached(*form)) Ready();
    }

    void Enter(TFormMain& form) {
        TFormTapeBrowser* browser = form.TapeBrowser();
        if (state == "tape edit mode" || state == "tape save question") {
            browser->SetTapeFileName((ConfigDir() + "tape.ptp").toStdString());
            form.MiTapeBrowserClick();
            browser->SBtnEditTapeClick();
            browser->Deck().DeleteBlocks({0});
            browser->FillListView();
            if (state == "tape save question") Later([browser] { browser->SBtnEditTapeClick(); });
        } else if (state == "settings dialog") {
            Later([&form] { form.TBtnSettingsClick(); });
        } else if (state == "file dialog") {
            Later([&form] { form.TBtnOpenClick(0); });
        } else if (state == "message box") {
            // A snapshot that does not load: its box.
            Later([&form] { form.OpenFile((ConfigDir() + "broken.psn").toStdString(), true); });
        } else if (state == "menu") {
            QMenuBar* bar = form.menuBar();
            bar->setActiveAction(bar->actions().value(0));
        } else if (state == "recent files pop-up") {
            auto* button = form.findChild<QToolButton*>("TBtnOpen");
            Later([button] { button->showMenu(); });
        } else if (state == "action recording") {
            Later([&form] { form.MiCreatePrcClick(); });
        } else if (state == "sound recording") {
            Later([&form] { form.MiRecordSoundClick(); });
        } else if (state == "snapshot load") {
            FormOwner(form).SaveSnapshot((ConfigDir() + "load.psn").toStdString(), 0, SnapshotSaveOptions{});
        } else if (state == "save failure at exit") {
            Later([&form] { form.MiExitClick(); });
        } else if (state == "debugger") {
            Later([&form] { form.MiDebuggerClick(); });
        } else if (state == "full screen") {
            form.activateWindow();  // Reached presses Alt+Return once it is active
        }
    }

    // Full screen: Alt+Return is the window's shortcut, which only the active
    // window takes, and the window manager makes it active some while after
    // it was asked (long on a loaded machine). As a user does, the driver
    // waits for the window to be active and presses again while the state is
    // not reached; a press that was taken opens the box before it returns.
    void PressForFullScreen(TFormMain& form) {
        if (pressing || QApplication::activeModalWidget()) return;
        if (!form.isActiveWindow()) {
            if (++inactiveTicks % 50 == 0) form.activateWindow();  // asked again each second
            return;
        }
        pressing = true;
        Later([this, &form] {
            QTest::keyClick(&form, Qt::Key_Return, Qt::AltModifier);
            pressing = false;
        });
    }

    bool Reached(TFormMain& form) {
        if (state == "running") return true;
        if (state == "tape edit mode") {
            TFormTapeBrowser* browser = form.TapeBrowser();
            return browser->isVisible() && browser->EditMode() && browser->Deck().Modified();
        }
        if (state == "tape save question" || state == "message box") return Modal<QMessageBox>() != nullptr;
        if (state == "settings dialog") return Modal<TFormSettings>() != nullptr;
        if (state == "file dialog") return Modal<QFileDialog>() != nullptr;
        if (state == "menu" || state == "recent files pop-up") return QApplication::activePopupWidget() != nullptr;
        if (state == "action recording" || state == "sound recording") {
            // The user's answers: the recording's file, then the start panel's OK.
            if (auto* dialog = Modal<QFileDialog>(); dialog && dialog->isVisible()) {
                dialog->selectFile(ConfigDir() + (state == "action recording" ? "rec.prc" : "rec.wav"));
                static_cast<QDialog*>(dialog)->accept();
            } else if (auto* window = Modal<TFormActionRecording>(); window && window->isVisible()) {
                window->accept();
            }
            if (state == "action recording") return form.PrcSession().IsRecording() && !QApplication::activeModalWidget();
            // Some 100 ms of sound recorded, which the end writes.
            if (!form.IsRecordingWave() || QApplication::activeModalWidget()) return false;
            if (recordedFrom < 0) recordedFrom = FormOwner(form).GetSliceCount();
            return FormOwner(form).GetSliceCount() - recordedFrom >= 50;
        }
        if (state == "debugger") return form.FormDebugger() && form.FormDebugger()->isVisible();
        if (state == "full screen") {
            // The user's OK to the box that tells how to leave it.
            if (auto* box = Modal<QMessageBox>(); box && box->isVisible()) box->accept();
            if (FormOwner(form).Window().ScreenFullScreen()) return !QApplication::activeModalWidget();
            PressForFullScreen(form);
            return false;
        }
        if (state == "snapshot load") {
            // The signal comes while the snapshot loads: the test sends it, then
            // says so on the standard input, and the load starts.
            Ready();
            char line[16];
            if (std::fgets(line, sizeof line, stdin))
                form.OpenFile((ConfigDir() + "load.psn").toStdString(), true);
            return false;
        }
        return false;
    }

    void Ready() {
        if (ready) return;
        ready = true;
        Say("READY");
    }

    QString state;
    bool entered = false;
    bool ready = false;
    int recordedFrom = -1;  // the slice count when the sound recording was seen
    bool pressing = false;  // a key press waits in the event queue or runs
    int inactiveTicks = 0;  // while the window waited to become active
    QWidget* lastModal = nullptr;
};

void StartStateDriver() {
    // Once the application object is whole and events run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { new StateDriver(qEnvironmentVariable(kStateVariable)); },
        Qt::QueuedConnection);
}

// Busy threads, twice as many as the host has cores, beside the program, its
// X server and window manager, as a loaded machine runs them; they stop when
// this ends, or after ten minutes.
class BusyLoad {
public:
    BusyLoad() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < 2 * cores; ++i)
            threads.emplace_back([this, until] {
                unsigned spin = 0;
                while (!stop.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until)
                    for (int k = 0; k < 100000; ++k) spin = spin * 1664525u + 1013904223u;
                sink.fetch_add(spin, std::memory_order_relaxed);
            });
    }
    ~BusyLoad() {
        stop = true;
        for (std::thread& t : threads) t.join();
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<unsigned> sink{0};
    std::vector<std::thread> threads;
};

}  // namespace

class QuitSignalsTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    TestWindowManager manager;

    QProcessEnvironment Env() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/config");
        env.insert("XDG_DATA_HOME", home.path() + "/data");
        return env;
    }

    // What one quit signal in one state did.
    struct Outcome {
        bool ready = false;     // the program reached the state
        bool finished = false;  // and ended after the signal
        int exitCode = -1;
        qint64 ms = -1;  // from the signal to the end
        bool configWritten = false;
        bool diskWritten = false;
        bool tapeKept = false;  // the tape file as it was
        QByteArray config;      // Orvik.xml afterwards
        bool configIsFolder = false;
        qint64 recordingSize = -1;  // of the recording's file
        QByteArray errors;          // what the program wrote to standard error
        QByteArray said;            // and to standard output
    };

    // Runs the program in state (with the configuration's folder on a full
    // disk when full: from the start, or for a sound recording from the
    // moment it records) and sends it signal once it is there. With
    // lateManager the window manager is stopped from the start until the
    // program starts to enter the state, as a loaded machine's may answer late.
    Outcome RunInState(const QString& state, int signal, bool full, bool lateManager = false) {
        Outcome out;
        QTemporaryDir user;
        const QString folder = user.path() + "/config/orvik";
        QDir().mkpath(folder);
        bool mounted = false;
        if (full) {
            std::string why;
            mounted = smallmount::MountTmpfs(folder.toStdString(), 1 << 20, why);
            if (!mounted) {
                qWarning("%s", why.c_str());
                return out;
            }
        }
        TestProgramDir prog;
        if (!prog.Make(EditConfiguration)) return out;
        QByteArray config = prog.Read("Orvik.xml");
        const bool sound = state == "sound recording";
        if (sound) {
            // A sound output that discards the sound.
            config.replace("device-index=\"-2\"", "device-index=\"-1\"");
            config.replace("mute=\"true\"", "mute=\"false\"");
        }
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(folder + "/" + name);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        bool made = true;
        if (state == "start-up box")
            made = QDir().mkpath(folder + "/Orvik.xml");  // a folder where the file should be
        else
            made = write("Orvik.xml", config);
        made = made && write("monitor.rom", MonitorRom()) && write("disk.rwm", QByteArray(32768, '\0')) &&
               write("tape.ptp", TwoBlockTape()) && write("broken.psn", QByteArray("PSN\x09 not a snapshot")) &&
               QDir().mkpath(folder + "/Lang") &&
               write("Lang/English.ini", prog.Read("Lang/English.ini"));
        if (!made) return out;
        if (full && !sound && smallmount::FillUp(folder.toStdString()) < 0) return out;

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", user.path());
        env.insert("XDG_CONFIG_HOME", user.path() + "/config");
        env.insert("XDG_DATA_HOME", user.path() + "/data");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert(kStateVariable, state);
        if (sound) env.insert("ALSA_CONFIG_PATH", ORVIK_SOURCE_DIR "/tests/qt/alsa-null.conf");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        // A copy of its own: one program path, one running copy (another run
        // of this test would take the file and end).
        const QString program = user.path() + "/bin/orvik-quit-test";
        if (!QDir().mkpath(user.path() + "/bin") || !QFile::copy(QCoreApplication::applicationFilePath(), program))
            return out;
        bool managerStopped = lateManager && manager.Freeze(true);
        p.start(program, {});
        if (p.waitForStarted(XWindowFocus::kCeilingMs)) {
            QByteArray said;
            QElapsedTimer wait;
            wait.start();
            while (!said.contains("READY\n") && p.state() == QProcess::Running &&
                   wait.elapsed() < 2 * XWindowFocus::kCeilingMs) {
                p.waitForReadyRead(200);
                said += p.readAllStandardOutput();
                if (managerStopped && said.contains("ENTERING\n")) managerStopped = !manager.Freeze(false);
            }
            out.ready = said.contains("READY\n");
            out.said = said;
            if (out.ready && full && sound && smallmount::FillUp(folder.toStdString()) < 0) out.ready = false;
        }
        if (out.ready) {
            QElapsedTimer clock;
            clock.start();
            ::kill(pid_t(p.processId()), signal);
            if (state == "snapshot load") p.write("sent\n");
            out.finished = p.waitForFinished(XWindowFocus::kCeilingMs);
            out.ms = clock.elapsed();
        }
        if (managerStopped) manager.Freeze(false);
        if (!out.finished) {
            p.kill();
            p.waitForFinished(10000);
        }
        out.errors = p.readAllStandardError();
        if (out.finished) {
            out.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 128 + p.exitCode();
        }
        QFile after(folder + "/Orvik.xml");
        if (after.open(QIODevice::ReadOnly)) out.config = after.readAll();
        out.configWritten = out.config.contains("pause-on-focus-lost=\"false\"");
        QFile disk(folder + "/disk.rwm");
        out.diskWritten = disk.open(QIODevice::ReadOnly) && At(disk.readAll(), 0x4000) == '\xA5';
        out.configIsFolder = QFileInfo(folder + "/Orvik.xml").isDir();
        out.recordingSize = QFileInfo(folder + (sound ? "/rec.wav" : "/rec.prc")).size();
        QFile tape(folder + "/tape.ptp");
        out.tapeKept = tape.open(QIODevice::ReadOnly) && tape.readAll() == TwoBlockTape();
        if (mounted) ::umount2(folder.toUtf8().constData(), MNT_DETACH);
        return out;
    }

private slots:
    void initTestCase() {
        if (!TestWindowManager::OnX11()) return;  // the window states are tested in an X server
        if (TestWindowManager::Program().isEmpty()) return;
        QVERIFY2(manager.Start(), "openbox did not start");
    }
    void cleanupTestCase() { manager.Stop(); }

    void quitSignalClosesAsTheWindowDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    // Exit code 0, the configuration written (the close stores
    // pause-on-focus-lost, missing before), and the RAM disk image closed with
    // what the machine wrote into it.
    void quitSignalClosesAsTheWindowDoes() {
        QFETCH(int, signal);
        TestProgramDir prog;
        QVERIFY(prog.Make(EditConfiguration, true));
        QVERIFY(prog.Write("monitor.rom", MonitorRom()));
        QVERIFY(prog.Write("disk.rwm", QByteArray(32768, '\0')));
        const QByteArray before = prog.Read("Orvik.xml");
        QVERIFY(before.contains("disk.rwm") && !before.contains("pause-on-focus-lost"));

        QProcess p;
        p.setProcessEnvironment(Env());
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(prog.Path("orvik"), {});
        QVERIFY(p.waitForStarted(30000));
        // The machine has run its program to the halt.
        QTRY_VERIFY_WITH_TIMEOUT(At(prog.Read("disk.rwm"), 0) == '\x5A' || p.state() != QProcess::Running, 120000);
        QCOMPARE(p.state(), QProcess::Running);
        QCOMPARE(At(prog.Read("disk.rwm"), 0x4000), '\0');  // still only in the module's window

        QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QByteArray disk = prog.Read("disk.rwm");
        QCOMPARE(disk.size(), 32768);
        QCOMPARE(At(disk, 0), '\x5A');
        QCOMPARE(At(disk, 0x4000), '\xA5');
        const QByteArray after = prog.Read("Orvik.xml");
        QVERIFY2(after.contains("pause-on-focus-lost=\"false\""), after.constData());
        QVERIFY(after.contains("disk.rwm"));
    }

    // Nobody answers after a logout: a dialog that runs is cancelled, and the
    // tape browser's edit mode, which refuses the user's close, does not
    // refuse the signal's.
    void aSignalCancelsTheDialogAndClosesPastTheTapeEditor() {
        MainWindowFixture f;
        f.Start();
        QVERIFY(!QTest::currentTestFailed());
        QVERIFY(f.form->TapeBrowser()->Deck().EditTapeClick(true));
        f.form->MiExitClick();
        QVERIFY(f.form->isVisible());  // the user's close is refused
        auto* dialog = new QDialog(f.form.get());  // the window's, as its dialogs
        dialog->setModal(true);
        MainWindowFixture::WhenShown(dialog, [&] { f.form->CloseOnSignal(); });
        QCOMPARE(dialog->exec(), int(QDialog::Rejected));
        QTRY_VERIFY_WITH_TIMEOUT(!f.form->isVisible(), 30000);
        QCOMPARE(f.form->Closing(), 1);
        QVERIFY(f.prompts.Questions().isEmpty());
        f.Stop();
    }

    void everyQuitSignalEndsTheProgramInEveryState_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("configWritten");
        QTest::addColumn<bool>("diskWritten");
        struct Row {
            const char* state;
            bool full;
            int exitCode;
            bool config, disk;
        };
        const Row rows[] = {
            {"running", false, 0, true, true},
            {"tape edit mode", false, 0, true, true},
            {"tape save question", false, 0, true, true},
            // The configuration cannot be read: the machine never started.
            {"start-up box", false, 1, false, false},
            // The user's close on a full disk: the box that says so.
            {"save failure at exit", true, 0, false, true},
            // A signal on a full disk: said on standard error only.
            {"running", true, 0, false, true},
            {"settings dialog", false, 0, true, true},
            {"file dialog", false, 0, true, true},
            {"message box", false, 0, true, true},
            {"menu", false, 0, true, true},
            {"recent files pop-up", false, 0, true, true},
            {"action recording", false, 0, true, true},
            {"sound recording", false, 0, true, true},
            // Full while it records: the recording cannot be written, which
            // standard error says; its file, removed, leaves room for the
            // configuration.
            {"sound recording", true, 0, true, true},
            {"snapshot load", false, 0, true, true},
            {"debugger", false, 0, true, true},
            {"full screen", false, 0, true, true},
        };
        const std::pair<const char*, int> quitSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
        for (const Row& r : rows)
            for (const auto& [name, number] : quitSignals)
                QTest::addRow("%s%s, %s", r.state, r.full ? " (full disk)" : "", name)
                    << QString(r.state) << number << r.full << r.exitCode << r.config << r.disk;
    }
    // Each ends at once, as the window's close without questions does: the
    // configuration and the RAM disk written (where the disk has room and the
    // machine ran), exit code 0 (1 after a start-up fault).
    void everyQuitSignalEndsTheProgramInEveryState() {
        if (!TestWindowManager::OnX11()) QSKIP("the window states are tested in an X server (xvfb-test.sh)");
        if (TestWindowManager::Program().isEmpty())
            QSKIP("openbox is not installed (scripts/install-deps.sh installs it)");
        QFETCH(QString, state);
        QFETCH(int, signal);
        QFETCH(bool, fullDisk);
        QFETCH(int, exitCode);
        QFETCH(bool, configWritten);
        QFETCH(bool, diskWritten);
        if (fullDisk) {
            std::string why;
            if (!smallmount::PrivateMounts(why)) QSKIP(qPrintable("no small file system here: " + QString::fromStdString(why)));
        }
        const Outcome out = RunInState(state, signal, fullDisk);
        if (!out.ready || !out.finished) std::fputs(out.errors.constData(), stderr);
        qInfo("%s: exit code %d, %lld ms, configuration %s, RAM disk %s", QTest::currentDataTag(), out.exitCode,
              out.ms, out.configWritten ? "written" : "not written", out.diskWritten ? "written" : "not written");
        QVERIFY2(out.ready, qPrintable("the program did not reach the state; it said: " + out.said));
        QVERIFY2(out.finished, "the program did not end");
        QCOMPARE(out.exitCode, exitCode);
        QCOMPARE(out.configWritten, configWritten);
        QCOMPARE(out.diskWritten, diskWritten);
        QCOMPARE(out.configIsFolder, state == "start-up box");
        if (fullDisk) QVERIFY(out.config.contains("<RaomModule inserted=\"true\""));  // left whole
        if (state.startsWith("tape")) QVERIFY(out.config.contains("tape.ptp</TapeBrowser>"));
        QVERIFY(out.tapeKept);  // tape edits nobody saved are not written
        if (state == "snapshot load") QVERIFY(out.config.contains("load.psn</Snapshot>"));  // it loaded
        if (state == "action recording") QVERIFY(out.recordingSize > 0);
        if (state == "sound recording") QCOMPARE(out.recordingSize > 44, !fullDisk);  // more than a WAV header
        // A write that failed after the signal is told on standard error.
        QCOMPARE(out.errors.contains("Orvik.xml could not be saved"), fullDisk && !configWritten);
        QCOMPARE(out.errors.contains("The sound recording could not be written"), fullDisk && state == "sound recording");
    }

    // On a loaded machine (busy threads here) the window manager may make the
    // window active only some while after the program asked (stopped here
    // until then): the states are reached all the same.
    void theStatesAreReachedOnALoadedMachine_data() {
        QTest::addColumn<QString>("state");
        for (const char* state : {"full screen", "menu", "recent files pop-up"})
            QTest::newRow(state) << QString(state);
    }
    void theStatesAreReachedOnALoadedMachine() {
        if (!TestWindowManager::OnX11()) QSKIP("the window states are tested in an X server (xvfb-test.sh)");
        if (TestWindowManager::Program().isEmpty())
            QSKIP("openbox is not installed (scripts/install-deps.sh installs it)");
        QFETCH(QString, state);
        Outcome out;
        {
            BusyLoad load;
            out = RunInState(state, SIGTERM, false, true);
        }
        if (!out.ready || !out.finished) std::fputs(out.errors.constData(), stderr);
        QVERIFY2(out.ready, qPrintable("the program did not reach the state; it said: " + out.said));
        QVERIFY2(out.finished, "the program did not end");
        QCOMPARE(out.exitCode, 0);
        QVERIFY(out.configWritten);
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kStateVariable)) {
        qAddPreRoutine(StartStateDriver);
        return RunProgram(1, argv);
    }
    QApplication app(argc, argv);
    QuitSignalsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "QuitSignalsTest.moc"

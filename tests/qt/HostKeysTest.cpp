// Real host key events in an X server with a window manager: text typed by
// a typing tool at full speed reaches a program that scans the keyboard
// once a frame exactly as slow typing does, Alt+Pause (also with Ctrl,
// which makes it Break) stops a running action recording, and the keyboard
// picture has the keyboard when opened: Escape closes it, the other keys
// reach the machine.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/recording/RecordingSession.h"
#include "shell/FormMain.h"
#include "shell/help/FormKeyMap.h"
#include "shell/recording/FormActionRecording.h"
#include "shell/settings/FormSettings.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/MainWindowFixture.h"
#include "tests/qt/TestWindowManager.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

namespace {

// The keyboard scanner of the owner tests (code at 4000h), logging each
// key-down (column with Shift in bit 7, row bits) at 6000h, count at 5FFFh.
const std::vector<uint8_t> kScanner = {
#include "tests/owner/KeyScanner.inc"
};
constexpr uint16_t kCount = 0x5FFF;
constexpr int kLogPointer = 0x3A;  // high byte of the log address in LXI H,6000h
constexpr uint16_t kScreenLog = 0xC800;

QString Xdotool() { return QStandardPaths::findExecutable("xdotool"); }

}  // namespace

class HostKeysTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    TestWindowManager manager;

    // False (and the test skipped) without an X server, xdotool or openbox.
    bool Ready() {
        if (!TestWindowManager::OnX11()) return false;
        if (Xdotool().isEmpty() || TestWindowManager::Program().isEmpty()) return false;
        return manager.Start();
    }
    int Xdo(const QStringList& args) { return QProcess::execute(Xdotool(), args); }
    // The window gets the keyboard focus of the X server.
    bool Focus(QWidget* w) {
        w->raise();
        w->activateWindow();
        Xdo({"windowactivate", "--sync", QString::number(w->winId())});
        return QTest::qWaitFor([w] { return XWindowFocus::IsActive(w) && QApplication::activeWindow() == w; },
                               XWindowFocus::kCeilingMs);
    }
    // Waits until the window manager has made w the active window.
    static bool Active(QWidget* w) {
        return QTest::qWaitFor([w] { return XWindowFocus::IsActive(w) && QApplication::activeWindow() == w; },
                               XWindowFocus::kCeilingMs);
    }
    // The keyboard picture from the Help menu, shown and framed.
    TFormKeyMap* OpenKeyboardPicture() {
        form->ActionNamed("MiKeyboard")->trigger();
        TFormKeyMap* map = form->FormKeyMap();
        if (!QTest::qWaitForWindowExposed(map, XWindowFocus::kCeilingMs) || !manager.Framed(map)) return nullptr;
        return map;
    }
    // The scanner at 4000h, logging into the screen at C800h; the machine runs.
    void RunScanner(std::vector<uint8_t> program = kScanner) {
        form->SetPause(1, 1);
        QCOMPARE(int(program[kLogPointer]), 0x60);
        program[kLogPointer] = kScreenLog >> 8;
        QVERIFY(FormOwner(*form).RunOnMachine([&program](MachineAccess& m) {
            for (size_t i = 0; i < program.size(); ++i) m.memory.WriteByte(0x4000 + static_cast<int32_t>(i), program[i]);
            for (int a = 0xC000; a <= 0xFFFF; ++a) m.memory.WriteByte(a, 0);
            m.cpu.PC = 0x4000;
            m.cpu.Halt = 0;
        }));
        form->SetPause(0, 1);
        const int32_t start = FormOwner(*form).GetSliceCount();
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).GetSliceCount() > start + 20, XWindowFocus::kCeilingMs);
    }
    // The machine's memory from address on, read between two slices as the
    // windows read it (the emulation thread writes it while the machine runs).
    std::vector<uint8_t> Peek(int address, int length) {
        std::vector<uint8_t> bytes;
        FormOwner(*form).RunOnMachine([&](MachineAccess& m) {
            for (int a = address; a < address + length; ++a) bytes.push_back(static_cast<uint8_t>(m.memory.ReadByte(a)));
        });
        return bytes;
    }
    int Peek(int address) {
        const std::vector<uint8_t> byte = Peek(address, 1);
        return byte.empty() ? -1 : byte[0];
    }
    std::vector<uint8_t> Screen() { return Peek(0xC000, 0x4000); }
    // Types text and Return with xdotool (delay between keys in ms); screen: the video
    // RAM once every key-down has been seen and the key events are all applied.
    void Typed(const QString& text, int delayMs, int keyDowns, std::vector<uint8_t>& screen) {
        RunScanner();
        QVERIFY(Focus(form.get()));
        // The text, then Return ("\n" in a typed text has no key of its own).
        Xdo({"type", "--delay", QString::number(delayMs), text});
        Xdo({"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).KeyEvents().Waiting() == 0 && Peek(kCount) >= keyDowns, XWindowFocus::kCeilingMs);
        // Some frames more: nothing else may come.
        const int32_t start = FormOwner(*form).GetSliceCount();
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).GetSliceCount() > start + 50, XWindowFocus::kCeilingMs);
        QCOMPARE(Peek(kCount), keyDowns);
        form->SetPause(1, 1);
        screen = Screen();
    }

private slots:
    void cleanup() {
        Stop();
        manager.Stop();
    }

    void typingToolAtFullSpeedGivesTheSameScreenAsSlowTyping() {
        if (!Ready()) QSKIP("needs an X server, xdotool and openbox");
        Start();
        // Doubled letters, shifted letters and shifted punctuation, then Return.
        const QString text = "mgld aab;:B+x";
        const int keyDowns = static_cast<int>(text.size()) + 1;
        std::vector<uint8_t> slow, fast;
        Typed(text, 200, keyDowns, slow);
        if (QTest::currentTestFailed()) return;
        Typed(text, 12, keyDowns, fast);  // xdotool's own default
        if (QTest::currentTestFailed()) return;
        QVERIFY(fast == slow);
        // Spot checks from the key table: "m" is column 7 row 10h, then "g" 4/08h;
        // "B" with Shift; ":" is Shift and the ";" key, 9/08h.
        const int log = kScreenLog - 0xC000;
        QCOMPARE(int(fast[log]), 7);
        QCOMPARE(int(fast[log + 1]), 0x10);
        QCOMPARE(int(fast[log + 2]), 4);
        QCOMPARE(int(fast[log + 3]), 0x08);
        QCOMPARE(int(fast[log + 2 * 9]), 0x80 | 9);  // ':'
        QCOMPARE(int(fast[log + 2 * 9 + 1]), 0x08);
        QCOMPARE(int(fast[log + 2 * 10]), 0x80 | 5);  // 'B'
        QCOMPARE(int(fast[log + 2 * 10 + 1]), 0x10);
        QCOMPARE(int(fast[log + 2 * 13]), 14);  // Return
        QCOMPARE(int(fast[log + 2 * 13 + 1]), 0x10);
    }

    // An 88-character line typed by a typing tool at its fastest into a program
    // that, as a monitor does, is busy for 300 ms after every 32nd key (a line
    // of the screen to scroll): every key arrives, in order, none twice.
    void aLongLineTypedFastReachesABusyProgramWhole() {
        if (!Ready()) QSKIP("needs an X server, xdotool and openbox");
        Start();
        // After the count is stored (CALL 4074h instead of STA 5FFFh): every
        // 32nd key, 25600 rounds of 24 cycles.
        std::vector<uint8_t> program = kScanner;
        QCOMPARE(int(program.size()), 0x74);
        program[0x41] = 0xCD;
        program[0x42] = 0x74;
        program[0x43] = 0x40;
        program.insert(program.end(), {
                                          0x32, 0xFF, 0x5F,  // 4074 STA 5FFFh
                                          0xE6, 0x1F,        // 4077 ANI 1Fh
                                          0xC0,              // 4079 RNZ
                                          0x11, 0x00, 0x64,  // 407A LXI D,25600
                                          0x1B,              // 407D DCX D
                                          0x7A,              // 407E MOV A,D
                                          0xB3,              // 407F ORA E
                                          0xC2, 0x7D, 0x40,  // 4080 JNZ 407Dh
                                          0xC9,              // 4083 RET
                                      });
        RunScanner(program);
        QVERIFY(Focus(form.get()));
        // No key twice in a row: a release and a press of one key at the same
        // moment are the X server's auto-repeat to Qt.
        const QString text = "Mgld 4321 save 0123 load 4567 dump 89ab list 0102 fefe Move 1234 5678 9abc find 01 fe Ok";
        QCOMPARE(int(text.size()), 88);
        // The key table: column and row bit of each key, Shift in bit 7 of the column.
        std::vector<uint8_t> want;
        for (QChar ch : text) {
            const char c = ch.toLower().toLatin1();
            int column = 0, row = 0x10;  // Space
            for (auto [keys, mask, first] : {std::tuple{"qwertyuiop", 0x04, 0}, std::tuple{"asdfghjkl", 0x08, 0},
                                             std::tuple{"zxcvbnm", 0x10, 1}, std::tuple{"1234567890", 0x02, 0}}) {
                if (const char* at = std::strchr(keys, c); at && c != ' ') {
                    column = first + int(at - keys);
                    row = mask;
                }
            }
            want.push_back(uint8_t(column | (ch.isUpper() ? 0x80 : 0)));
            want.push_back(uint8_t(row));
        }
        Xdo({"type", "--delay", "1", text});
        const int keys = int(text.size());
        QTRY_VERIFY2_WITH_TIMEOUT(FormOwner(*form).KeyEvents().Waiting() == 0 && Peek(kCount) >= keys,
                                  qPrintable(QString("%1 keys seen").arg(Peek(kCount))), XWindowFocus::kCeilingMs);
        const int32_t start = FormOwner(*form).GetSliceCount();
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).GetSliceCount() > start + 50, XWindowFocus::kCeilingMs);
        form->SetPause(1, 1);
        const std::vector<uint8_t> got = Peek(kScreenLog, 2 * Peek(kCount));
        for (size_t i = 0; i < std::min(got.size(), want.size()); i += 2)
            QVERIFY2(got[i] == want[i] && got[i + 1] == want[i + 1],
                     qPrintable(QString("key %1 of %2 seen: %3/%4 for %5/%6").arg(i / 2).arg(got.size() / 2)
                                    .arg(got[i], 0, 16).arg(got[i + 1], 0, 16).arg(want[i], 0, 16).arg(want[i + 1], 0, 16)));
        QCOMPARE(got.size(), want.size());
    }

    // Real keys typed while the machine is paused are not typed when it runs again; a
    // key still held then is pressed, once.
    void keysTypedWhilePausedAreDropped() {
        if (!Ready()) QSKIP("needs an X server, xdotool and openbox");
        Start();
        RunScanner();
        QVERIFY(Focus(form.get()));
        form->ActionNamed("MiPaused")->trigger();
        QCOMPARE(form->RunState(), 1);
        Xdo({"type", "--delay", "20", "abcdefgh"});
        Xdo({"keydown", "q"});
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).KeyEvents().Live().IsDown('Q'), XWindowFocus::kCeilingMs);
        form->ActionNamed("MiPaused")->trigger();
        QCOMPARE(form->RunState(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(Peek(kCount) >= 1, XWindowFocus::kCeilingMs);
        Xdo({"keyup", "q"});
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).KeyEvents().Waiting() == 0, XWindowFocus::kCeilingMs);
        const int32_t start = FormOwner(*form).GetSliceCount();
        QTRY_VERIFY_WITH_TIMEOUT(FormOwner(*form).GetSliceCount() > start + 50, XWindowFocus::kCeilingMs);
        form->SetPause(1, 1);
        QCOMPARE(Peek(kCount), 1);
        QCOMPARE(Peek(kScreenLog), 0);         // Q: column 0
        QCOMPARE(Peek(kScreenLog + 1), 0x04);  // row 04h
    }

    void altPauseStopsARecording_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("inRecordingWindow");
        QTest::newRow("Alt+Pause") << "alt+Pause" << false;
        QTest::newRow("Ctrl+Alt+Pause") << "ctrl+alt+Pause" << false;
        QTest::newRow("Alt+Pause, recording window") << "alt+Pause" << true;
        QTest::newRow("Ctrl+Alt+Pause, recording window") << "ctrl+alt+Pause" << true;
    }
    void altPauseStopsARecording() {
        QFETCH(QString, keys);
        QFETCH(bool, inRecordingWindow);
        if (!Ready()) QSKIP("needs an X server, xdotool and openbox");
        Start();
        const std::string prc = prog->Path("keys.prc").toStdString();
        prompts.paths = {prc};
        // The start panel: OK from the present state.
        prompts.onExec = [](QDialog& d) {
            auto* panel = qobject_cast<TFormActionRecording*>(&d);
            return panel && !panel->StartFromSnapshot() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        prompts.defaultAnswer = Prompts::Answer::No;
        form->ActionNamed("MiCreatePrc")->trigger();
        RecordingSession& session = form->PrcSession();
        QVERIFY(session.IsRecording());
        form->SetPause(0, 1);
        QWidget* target = inRecordingWindow ? static_cast<QWidget*>(form->FormActionRecording()) : form.get();
        QVERIFY(target->isVisible());
        QVERIFY(Focus(target));
        Xdo({"key", keys});
        QTRY_VERIFY_WITH_TIMEOUT(!session.IsOpen(), XWindowFocus::kCeilingMs);
        QVERIFY(!form->ActionNamed("MiStopPrc")->isEnabled());
    }

    // Alt+R opens the ROM modules page, and while a recording runs its window.
    void altROpensTheRomModulesPageOrTheRecordingWindow() {
        if (!Ready()) QSKIP("needs an X server, xdotool and openbox");
        Start();
        int page = -1;
        prompts.onExec = [&page](QDialog& d) {
            if (auto* settings = qobject_cast<TFormSettings*>(&d)) page = settings->ActivePage();
            return int(QDialog::Rejected);
        };
        QVERIFY(Focus(form.get()));
        Xdo({"key", "alt+r"});
        QTRY_COMPARE_WITH_TIMEOUT(page, 5, XWindowFocus::kCeilingMs);

        const std::string prc = prog->Path("altr.prc").toStdString();
        prompts.paths = {prc};
        prompts.onExec = [](QDialog& d) {
            auto* panel = qobject_cast<TFormActionRecording*>(&d);
            return panel && !panel->StartFromSnapshot() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        form->ActionNamed("MiCreatePrc")->trigger();
        QVERIFY(form->PrcSession().IsRecording());
        form->FormActionRecording()->hide();
        prompts.dialogs.clear();
        QVERIFY(Focus(form.get()));
        Xdo({"key", "alt+r"});
        QTRY_VERIFY_WITH_TIMEOUT(form->FormActionRecording()->isVisible(), XWindowFocus::kCeilingMs);
        QVERIFY(!prompts.dialogs.contains("FormSettings"));
    }

    // Escape closes the keyboard picture: just opened, and after the user
    // went back to the main window and clicked the picture.
    void escapeClosesTheKeyboardPicture() {
        QFETCH(bool, clicked);
        if (!Ready()) QSKIP("needs an X server, xdotool and openbox");
        Start();
        QVERIFY(Focus(form.get()));
        TFormKeyMap* map = OpenKeyboardPicture();
        QVERIFY(map);
        if (clicked) {
            QVERIFY(Focus(form.get()));
            const QPoint at = map->mapToGlobal(map->rect().center());
            QCOMPARE(Xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())}), 0);
            QCOMPARE(Xdo({"click", "1"}), 0);
        }
        QVERIFY(Active(map));
        Xdo({"key", "Escape"});
        QTRY_VERIFY_WITH_TIMEOUT(!map->isVisible(), XWindowFocus::kCeilingMs);
        // Opened again, it shows as before.
        QVERIFY(OpenKeyboardPicture());
    }
    void escapeClosesTheKeyboardPicture_data() {
        QTest::addColumn<bool>("clicked");
        QTest::newRow("just opened") << false;
        QTest::newRow("clicked") << true;
    }

    // A user reads the keyboard picture while typing: the keys go down and
    // up in the machine's keyboard as in the main window.
    void keysTypedOverTheKeyboardPictureReachTheMachine() {
        if (!Ready()) QSKIP("needs an X server, xdotool and openbox");
        Start();
        TFormKeyMap* map = OpenKeyboardPicture();
        QVERIFY(map);
        QVERIFY(Active(map));
        const HostKeyState& keys = FormOwner(*form).KeyEvents().Live();
        Xdo({"keydown", "a"});
        QTRY_VERIFY_WITH_TIMEOUT(keys.IsDown('A'), XWindowFocus::kCeilingMs);
        Xdo({"keyup", "a"});
        QTRY_VERIFY_WITH_TIMEOUT(!keys.IsDown('A'), XWindowFocus::kCeilingMs);
        QVERIFY(map->isVisible());
        QVERIFY(XWindowFocus::IsActive(map));
    }
};

QTEST_MAIN(HostKeysTest)
#include "HostKeysTest.moc"

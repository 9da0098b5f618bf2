// A file dialog cancelled with its Cancel button or with Escape, under a real
// X server with a window manager and real key and pointer events (xdotool),
// leaves the machine as it was: a program of our own that counts keeps
// counting where it was, its registers and memory as they were, and a
// recording or a playing tape keeps going.
#include <QtTest>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/recording/RecordingSession.h"
#include "tests/qt/FormOwner.h"
#include "tests/qt/XWindowFocus.h"
#include "tests/qt/XdoMainWindow.h"
#include "tests/support/OwnerParts.h"
#include "tools/tape/window/TapeBrowser.h"

namespace {

// At 4000h: DI; then forever LHLD 4100h; INX H; SHLD 4100h. B, C, D, E and
// SP are set before it runs and never touched by it.
constexpr uint16_t kLoop = 0x4001, kLoopEnd = 0x400A, kCounter = 0x4100, kMarker = 0x4200;
const uint8_t kProgram[] = {0xF3, 0x2A, 0x00, 0x41, 0x23, 0x22, 0x00, 0x41, 0xC3, 0x01, 0x40};

QFileDialog* ShownFileDialog() {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return d && d->isVisible() ? d : nullptr;
}

}  // namespace

class CancelledDialogsTest : public QObject {
    Q_OBJECT

    XdoMainWindow x;

    MachineParts& Parts() { return OwnerParts(FormOwner(*x.form)); }

    struct State {
        uint8_t b = 0, c = 0, d = 0, e = 0, marker = 0;
        uint16_t sp = 0, pc = 0, counter = 0;
    };
    // Read between two slices.
    State Read() {
        State s;
        FormOwner(*x.form).RunAsCommand([&] {
            ChipCpu8080& cpu = *Parts().cpu;
            ChipMemory& m = *Parts().memory;
            s = {cpu.B, cpu.C, cpu.D, cpu.E, m.ReadByte(kMarker), cpu.SP, cpu.PC,
                 uint16_t(m.ReadByte(kCounter) | m.ReadByte(kCounter + 1) << 8)};
        });
        return s;
    }
    bool Counting() {
        const uint16_t from = Read().counter;
        return QTest::qWaitFor([&] { return Read().counter != from; }, XWindowFocus::kCeilingMs);
    }
    // The counting program, running.
    void RunCounter() {
        x.form->SetPause(1, 1);
        FormOwner(*x.form).RunAsCommand([&] {
            ChipMemory& m = *Parts().memory;
            for (size_t i = 0; i < sizeof kProgram; ++i) m.WriteByte(uint16_t(0x4000 + i), kProgram[i]);
            m.WriteByte(kCounter, 0);
            m.WriteByte(kCounter + 1, 0);
            m.WriteByte(kMarker, 0xA5);
            ChipCpu8080& cpu = *Parts().cpu;
            cpu.PC = 0x4000;
            cpu.SP = 0x6F00;
            cpu.B = 0x12;
            cpu.C = 0x34;
            cpu.D = 0x56;
            cpu.E = 0x78;
            cpu.Halt = 0;
        });
        x.form->SetPause(0, 1);
    }

    // Runs open, which shows a file dialog, and cancels it as the user does:
    // Escape, or a click on its Cancel button. False when no dialog came.
    // clickFirst: the button that shows the file dialog in the modal window
    // open shows first; that window is then closed with Escape as well.
    bool Cancel(const std::function<void()>& open, bool escape, const char* clickFirst = nullptr) {
        bool cancelled = false, clicked = false;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (cancelled) {
                if (modal && !qobject_cast<QFileDialog*>(modal) && XdoMainWindow::Activate(modal))
                    XdoMainWindow::Key("Escape");
                return;
            }
            if (clickFirst && !clicked && modal && !qobject_cast<QFileDialog*>(modal)) {
                auto* button = modal->findChild<QWidget*>(clickFirst);
                if (!button || !button->isVisible() || !QTest::qWaitForWindowExposed(modal, XWindowFocus::kCeilingMs))
                    return;
                clicked = XdoMainWindow::Activate(modal) && XdoMainWindow::Click(button);
                return;
            }
            QFileDialog* d = ShownFileDialog();
            if (!d || !QTest::qWaitForWindowExposed(d, XWindowFocus::kCeilingMs) || !XdoMainWindow::Activate(d)) return;
            cancelled = true;
            if (escape) {
                XdoMainWindow::Key("Escape");
                return;
            }
            auto* box = d->findChild<QDialogButtonBox*>("buttonBox");
            XdoMainWindow::Click(box ? box->button(QDialogButtonBox::Cancel) : nullptr);
        });
        timer.start(20);
        open();
        (void)QTest::qWaitFor([&] { return cancelled && !QApplication::activeModalWidget(); },
                              XWindowFocus::kCeilingMs);
        timer.stop();
        return cancelled && !QApplication::activeModalWidget();
    }

    void Key(const char* keys) {
        XdoMainWindow::Activate(x.form.get());
        XdoMainWindow::Key(keys);
    }

private slots:
    void initTestCase() {
        if (const char* missing = XdoMainWindow::Missing()) QSKIP(missing);
        if (TestWindowManager::Program().isEmpty()) QSKIP("openbox is not installed");
        QVERIFY2(x.wm.Start(), "openbox did not start");
    }
    void cleanupTestCase() { x.wm.Stop(); }
    void cleanup() { x.Close(); }

    void aCancelledDialogLeavesTheMachineAsItWas_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("escape");
        const char* names[] = {"open snapshot (Shift+Alt+F2)", "open (toolbar)", "open tape (Alt+F2)",
                               "play back a recording", "continue a recording", "load memory (Alt+F11)"};
        for (int c = 0; c < 6; ++c) {
            QTest::newRow(qPrintable(QString("%1, Escape").arg(names[c]))) << c << true;
            QTest::newRow(qPrintable(QString("%1, Cancel button").arg(names[c]))) << c << false;
        }
    }
    void aCancelledDialogLeavesTheMachineAsItWas() {
        QFETCH(int, command);
        QFETCH(bool, escape);
        QVERIFY(x.Show());
        x.prompts.real = &DefaultPrompts();  // the real file dialogs
        QVERIFY(x.wm.Framed(x.form.get()));
        RunCounter();
        QVERIFY(Counting());
        const State before = Read();
        QVERIFY(before.pc >= kLoop && before.pc < kLoopEnd);

        const std::function<void()> open[] = {
            [&] { Key("shift+alt+F2"); },
            [&] {
                QVERIFY(XdoMainWindow::Activate(x.form.get()) &&
                        XdoMainWindow::Click(x.form->findChild<QToolButton*>("TBtnOpen")));
            },
            [&] { Key("alt+F2"); },
            [&] { x.form->ActionNamed("MiPlaybackPrc")->trigger(); },  // menu items without a shortcut
            [&] { x.form->ActionNamed("MiContinuePrc")->trigger(); },
            [&] { Key("alt+F11"); },
        };
        QVERIFY(Cancel(open[command], escape, command == 5 ? "SbSelectFile" : nullptr));

        // Running again, on from where it was: not restarted, nothing lost.
        QTRY_COMPARE_WITH_TIMEOUT(x.form->RunState(), 0, XWindowFocus::kCeilingMs);
        QVERIFY(Counting());
        const State after = Read();
        QVERIFY2(after.pc >= kLoop && after.pc < kLoopEnd, qPrintable(QString::number(after.pc, 16)));
        QCOMPARE(after.sp, before.sp);
        QCOMPARE(after.b, before.b);
        QCOMPARE(after.c, before.c);
        QCOMPARE(after.d, before.d);
        QCOMPARE(after.e, before.e);
        QCOMPARE(after.marker, uint8_t(0xA5));
    }

    // A recording going on while the user opens the dialog of another and
    // cancels it: it is still recording, and nothing was asked.
    void aCancelledRecordingDialogLeavesTheRecordingGoing() {
        QVERIFY(x.Show());
        x.prompts.real = &DefaultPrompts();
        QVERIFY(x.wm.Framed(x.form.get()));
        RunCounter();
        x.form->SetPause(1, 1);
        RecordingSession& session = x.form->PrcSession();
        QCOMPARE(session.Create(x.prog->Path("going.prc").toStdString(), ""), 0);
        x.form->SetPause(0, 1);
        x.prompts.Clear();
        for (const char* command : {"MiPlaybackPrc", "MiContinuePrc", "MiCreatePrc"}) {
            QVERIFY(Cancel([&] { x.form->ActionNamed(command)->trigger(); }, true));
            QVERIFY2(session.IsRecording(), command);
            QVERIFY2(session.IsLinked(), command);
            QVERIFY2(x.prompts.Questions().isEmpty(), command);
        }
        x.prompts.answers = {Prompts::Answer::Yes};
        x.form->ActionNamed("MiStopPrc")->trigger();
        QVERIFY(!session.IsOpen());
    }

    // A tape playing goes on when the tape browser's Insert is cancelled.
    void aCancelledInsertLeavesTheTapePlaying() {
        QVERIFY(x.Show());
        x.prompts.real = &DefaultPrompts();
        const QString tape = x.prog->Path("long.ptp");
        {
            // One block of 2000 bytes, which plays for seconds.
            QByteArray block(2000, '\x55');
            QByteArray file;
            file.append(char(0xD0)).append(char(0x07));  // its length, 2000
            file.append(block);
            QVERIFY(x.prog->Write("long.ptp", file));
        }
        TFormTapeBrowser* browser = x.form->TapeBrowser();
        x.form->MiTapeBrowserClick();
        QVERIFY(QTest::qWaitForWindowExposed(browser, XWindowFocus::kCeilingMs));
        QVERIFY(x.wm.Framed(browser));
        QVERIFY(browser->SetTapeFileName(tape.toStdString()));
        auto* play = browser->findChild<QToolButton*>("SBtnPlay");
        auto* insert = browser->findChild<QToolButton*>("SBtnInsertTape");
        QVERIFY(play && insert);
        auto click = [&](QToolButton* b) { QVERIFY(XdoMainWindow::Activate(browser) && XdoMainWindow::Click(b)); };
        click(play);
        QTRY_VERIFY_WITH_TIMEOUT(browser->Deck().Playing(), XWindowFocus::kCeilingMs);
        QVERIFY(Cancel([&] { click(insert); }, true));
        QVERIFY(browser->Deck().Playing());
    }
};

QTEST_MAIN(CancelledDialogsTest)
#include "CancelledDialogsTest.moc"

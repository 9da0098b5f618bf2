// The main window's debugger command and the way a breakpoint hit opens it.
#include <QtTest>

#include <mutex>

#include <QAction>
#include <QFrame>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolTip>

#include <functional>
#include <memory>

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "shell/FormMain.h"
#include "common/Config.h"
#include "tests/qt/StandInMonitor.h"
#include "tests/qt/MainWindowFixture.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tests/qt/FormOwner.h"
#include "tests/support/OwnerParts.h"

class FormMainDebuggerTest : public QObject, public MainWindowFixture {
    Q_OBJECT

    // A new main window on a Model-2A running the stand-in monitor, with the
    // configuration changed by edit; halt is the monitor's endless loop.
    void StartWithMonitor(const std::function<void(QString&)>& edit, uint16_t& halt) {
        MainWindowFixture::Start(false, [&](QString& t) {
            const QString rom = prog->Path("monitor.rom");
            QVERIFY(prog->Write("monitor.rom", StandInMonitor(false, halt)));
            t.replace("current=\"Model-C2717\"", "current=\"Model-2A\"");
            t.replace("mute=\"false\"", "mute=\"true\"");
            UseMonitorRom(t, "Model-2A", rom);
            edit(t);
        });
    }

private slots:
    void init() { Start(); }
    void cleanup() { Stop(); }

    // Whether a hint request on w shows text.
    static bool HintShows(QWidget* w, const QString& text) {
        QToolTip::hideText();  // a shown hint goes after a short delay
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000)) return false;
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &help);
        return QToolTip::isVisible() && QToolTip::text() == text;
    }

    void commandAndKey() {
        QAction* a = form->ActionNamed("MiDebugger");
        QVERIFY(a);
        QCOMPARE(a->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F12));
        a->trigger();
        TFormDebugger* d = form->FormDebugger();
        QVERIFY(d->isVisible());
        QCOMPARE(form->RunState(), 1);
        QVERIFY(FormOwner(*form).StoppedInDebugger());
    }

    void breakpointHitOpensTheDebugger() {
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        MachineOwner& o = FormOwner(*form);
        ChipMemory& m = *OwnerParts(o).memory;
        const uint8_t loop[] = {0xF3, 0x00, 0x00, 0xC3, 0x01, 0x40};  // DI; NOP; NOP; JMP 4001h
        for (int i = 0; i < 6; ++i) m.WriteByte(0x4000 + i, loop[i]);
        OwnerParts(o).cpu->PC = 0x4000;
        d->Run().SetBp(1, 0x4002, true);
        d->SbRunClick(d);
        QVERIFY(!d->isVisible());
        // The run command resumes the machine; the slice stops at the breakpoint
        // and its answer opens the debugger again.
        QTRY_VERIFY_WITH_TIMEOUT(d->isVisible(), 5000);
        QVERIFY(o.StoppedInDebugger());
        QCOMPARE(OwnerParts(o).cpu->PC, uint16_t(0x4002));
        QCOMPARE(form->RunState(), 1);
    }

    // A breakpoint stored in the configuration stops the machine although
    // the debugger was never opened, as one set in the window does.
    void storedBreakpointStopsTheMachineFromTheStart() {
        QFETCH(bool, active);
        uint16_t halt = 0;
        StartWithMonitor(
            [&](QString& t) {
                const QString bp = QString("<BP1 active=\"%1\">%2</BP1>").arg(active ? "true" : "false").arg(halt);
                QVERIFY(t.contains("<BP1 active=\"false\">0</BP1>"));
                t.replace("<BP1 active=\"false\">0</BP1>", bp);
            },
            halt);
        TFormDebugger* d = form->FormDebugger();
        MachineOwner& o = FormOwner(*form);
        QCOMPARE(d->Run().IsBreakpoint(halt), active ? 1 : 0);
        if (active) {
            QTRY_VERIFY_WITH_TIMEOUT(d->isVisible(), 10000);
            QVERIFY(o.StoppedInDebugger());
            QCOMPARE(OwnerParts(o).cpu->PC, halt);
            QCOMPARE(form->RunState(), 1);
            // The list shows the stored breakpoint as the one that stopped it.
            QCOMPARE(d->BreakPointList()->item(0)->checkState(), Qt::Checked);
        } else {
            // The CPU runs on: its PC is read between slices.
            auto pc = [&o] {
                uint16_t at = 0;
                o.RunAsCommand([&] { at = OwnerParts(o).cpu->PC; });
                return at;
            };
            QTRY_COMPARE_WITH_TIMEOUT(pc(), halt, 10000);
            QTest::qWait(200);
            QVERIFY(!d->isVisible());
            QCOMPARE(form->RunState(), 0);
        }
    }
    void storedBreakpointStopsTheMachineFromTheStart_data() {
        QTest::addColumn<bool>("active");
        QTest::newRow("active") << true;
        QTest::newRow("inactive") << false;
    }

    // All RAM switched in the stopped debugger on a Model-2A whose monitor
    // leaves port C upper of the system 8255 as input: the RAM beneath the
    // monitor shows and the blue LED lights at once, though no slice runs.
    void allRamSwitchLightsTheLedWhileStopped() {
        uint16_t halt = 0;
        StartWithMonitor([&](QString& t) { t.replace("<BP1 active=\"false\">0</BP1>",
                                                     QString("<BP1 active=\"true\">%1</BP1>").arg(halt)); },
                         halt);
        TFormDebugger* d = form->FormDebugger();
        MachineOwner& o = FormOwner(*form);
        QTRY_VERIFY_WITH_TIMEOUT(d->isVisible() && o.StoppedInDebugger(), 10000);
        QCOMPARE(OwnerParts(o).cpu->PC, halt);
        QTRY_COMPARE_WITH_TIMEOUT(form->LedState() & 4u, 0u, 5000);
        const uint8_t rom = o.View().ReadByte(0x8000);
        OwnerParts(o).memory->WriteByte(0x8000, uint8_t(rom ^ 0xFF));  // into the RAM beneath
        QCOMPARE(o.View().ReadByte(0x8000), rom);
        d->LblAllRamDblClick();
        QTRY_COMPARE_WITH_TIMEOUT(form->LedState() & 4u, 4u, 5000);
        QCOMPARE(o.View().ReadByte(0x8000), uint8_t(rom ^ 0xFF));
        QVERIFY(o.StoppedInDebugger());
        d->LblAllRamDblClick();
        QTRY_COMPARE_WITH_TIMEOUT(form->LedState() & 4u, 0u, 5000);
        QCOMPARE(o.View().ReadByte(0x8000), rom);
    }

    // Change code 28 switches the hints of the six debugger panels, and the
    // list panel's hint follows the list type.
    void changeCode28SwitchesThePanelHints() {
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        QVERIFY(d->isVisible());
        const QString panels[6][2] = {
            {"PanelInstructions", "Double click on the address: breakpoint\nRight click on the operand: follow it"},
            {"PanelRegs", "Double click: edit the register"},
            {"PanelSP", "Stack words; double click: edit"},
            {"PanelFlags", "Double click: switch the flag"},
            {"LbNestings", "Followed addresses; double click returns"},
            {"PanelDump", "Double click on a character: edit"},
        };
        d->SetType(TFormDebugger::TypeAscii);
        for (bool on : {true, false, true}) {
            ConfigSection("General").attribute("show-hint-in-debugger").set_value(on ? "true" : "false");
            form->ApplySettings(form->DocumentSettings());
            for (const auto& p : panels) {
                QWidget* w = d->findChild<QWidget*>(p[0]);
                QVERIFY2(w, qPrintable(p[0]));
                QVERIFY2(HintShows(w, p[1]) == on, qPrintable(p[0] + (on ? " hint missing" : " hint shown")));
            }
        }
        QToolTip::hideText();
    }

    void runPauseWhileTheDebuggerHoldsTheMachine() {
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        MachineOwner& o = FormOwner(*form);
        // An editor is open: the main window's run does not resume the machine.
        d->RegsDblClick(1);
        QVERIFY(!d->ValueEditor()->isHidden());
        form->TBtnRunPauseClick();
        QCOMPARE(form->RunState(), 1);
        QVERIFY(o.StoppedInDebugger());
        QTest::keyClick(d->ValueEditor(), Qt::Key_Escape);
        // Without an editor it runs as the debugger's run does.
        form->TBtnRunPauseClick();
        QVERIFY(!d->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(form->RunState(), 0, 2000);
        QVERIFY(o.GetDebuggerState() == DebuggerState::Running);
    }

    // The debugger's steps go to the emulation thread as commands; their
    // answers refresh the window here.
    void stepsAndSwitchesRunThroughTheMachinesCommands() {
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        MachineOwner& o = FormOwner(*form);
        auto pc = [&o] {
            uint16_t at = 0;
            o.RunAsCommand([&] { at = OwnerParts(o).cpu->PC; });
            return at;
        };
        o.RunAsCommand([&o] {
            ChipMemory& m = *OwnerParts(o).memory;
            const uint8_t code[] = {0x00, 0xCD, 0x10, 0x40, 0x00};  // NOP; CALL 4010h; NOP
            for (int i = 0; i < 5; ++i) m.WriteByte(0x4000 + i, code[i]);
            m.WriteByte(0x4010, 0xC9);  // RET
            OwnerParts(o).cpu->PC = 0x4000;
            OwnerParts(o).cpu->SP = 0x7000;
        });
        d->EnterStopped();
        d->SbStepClick();
        QTRY_COMPARE_WITH_TIMEOUT(pc(), uint16_t(0x4001), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(d->findChild<QLabel*>("RegPC")->text().contains("4001"), 5000);
        // Over the call: the routine runs in slices, the debugger opens again after it.
        // (Stopped and paused before as well: only the three together mark the end.)
        d->SbStepOverClick();
        QTRY_VERIFY_WITH_TIMEOUT(pc() == 0x4004 && o.StoppedInDebugger() &&
                                     form->RunState() == 1,
                                 10000);
        QVERIFY(d->isVisible());
    }

    // A register typed into the stopped debugger reaches the CPU as a
    // command; the step after it starts from the typed value.
    void registerEditThenStepThroughTheMachinesCommands() {
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        MachineOwner& o = FormOwner(*form);
        auto bc = [&o] {
            uint16_t value = 0;
            o.RunAsCommand([&] { value = OwnerParts(o).cpu->GetBC(); });
            return value;
        };
        o.RunAsCommand([&o] {
            OwnerParts(o).memory->WriteByte(0x4000, 0x03);  // INX B
            OwnerParts(o).cpu->PC = 0x4000;
        });
        d->EnterStopped();
        d->RegsDblClick(1);
        QLineEdit* edit = d->ValueEditor();
        QVERIFY(!edit->isHidden());
        QTest::keyClicks(edit, "12FF");
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(edit->isHidden(), 5000);
        QCOMPARE(bc(), uint16_t(0x12FF));
        QCOMPARE(d->findChild<QLabel*>("RegBC")->text(), QString("BC:#12FF"));
        d->SbStepClick();
        QTRY_COMPARE_WITH_TIMEOUT(d->findChild<QLabel*>("RegBC")->text(), QString("BC:#1300"), 5000);
        QCOMPARE(bc(), uint16_t(0x1300));
        QVERIFY(o.StoppedInDebugger());
    }

    void followsARebuiltMachine() {
        form->ActionNamed("MiDebugger")->trigger();
        TFormDebugger* d = form->FormDebugger();
        MachineOwner& o = FormOwner(*form);
        form->MiHardResetClick();  // rebuilds every part
        QVERIFY(d->isVisible());
        QVERIFY(o.StoppedInDebugger());
        QVERIFY(d->Instr(2)->text().startsWith(" #0000 "));  // redrawn at the reset PC
        // The debugger's step runs on the new machine's CPU and memory.
        auto pc = [&o] {
            uint16_t at = 0;
            o.RunAsCommand([&] { at = OwnerParts(o).cpu->PC; });
            return at;
        };
        o.RunAsCommand([&o] {
            OwnerParts(o).memory->WriteByte(0x4000, 0x00);  // NOP
            OwnerParts(o).cpu->PC = 0x4000;
        });
        d->SbStepClick();
        QTRY_COMPARE_WITH_TIMEOUT(pc(), uint16_t(0x4001), 5000);
    }
};

QTEST_MAIN(FormMainDebuggerTest)
#include "FormMainDebuggerTest.moc"

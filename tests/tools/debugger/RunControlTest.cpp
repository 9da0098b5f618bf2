// Run control against a real machine owner: breakpoints, stepping and the
// memory switches, the way the CPU slice and the window's commands drive them.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "common/Config.h"
#include "machine/core/ModelIndex.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/pio/SystemPIO.h"
#include "machine/owner/MachineOwner.h"
#include "tools/debugger/RunControl.h"
#include "tests/support/OwnerParts.h"

using namespace dbg;

namespace {

const char* const kModelNames[8] = {"Model-1",    "Model-2",    "Model-2A",    "Model-3",
                                    "Model-Mato", "Model-Alfa", "Model-Alfa2", "Model-C2717"};
const char* const kConfig =
    "<Orvik version='1'><General/><Screen/>"
    "<Model current='Model-2A'>"
    "<Model-1><RomFile/></Model-1><Model-2><RomFile/></Model-2><Model-2A><RomFile/></Model-2A>"
    "<Model-3><RomFile/></Model-3><Model-Mato><RomFile/></Model-Mato><Model-Alfa><RomFile/></Model-Alfa>"
    "<Model-Alfa2><RomFile/></Model-Alfa2><Model-C2717><RomFile/></Model-C2717></Model>"
    "<Sound device-index='-1'/>"
    "<Storages><PMD-32 connected='false'><DriveA/><DriveB/><DriveC/><DriveD/><SD-Root/></PMD-32></Storages>"
    "</Orvik>";

// Our test program at 4000h.
const std::vector<uint8_t> kProgram = {
    0x31, 0x00, 0x50,  // 4000 LXI SP,5000h
    0xCD, 0x10, 0x40,  // 4003 CALL 4010h
    0x00,              // 4006 NOP
    0x00,              // 4007 NOP
    0xC3, 0x08, 0x40,  // 4008 JMP 4008h
    0x00, 0x00, 0x00, 0x00, 0x00,
    0x3E, 0x05,        // 4010 MVI A,5
    0x3D,              // 4012 DCR A
    0xC2, 0x12, 0x40,  // 4013 JNZ 4012h
    0xC9,              // 4016 RET
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xAF,              // 4020 XRA A
    0xC4, 0x10, 0x40,  // 4021 CNZ 4010h
    0x00,              // 4024 NOP
    0xC3, 0x24, 0x40,  // 4025 JMP 4024h
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xCD, 0x30, 0x40,  // 4030 CALL 4030h (recursion without end)
};

class DebuggerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.load_string(kConfig));
        ConfigRoot = doc.document_element();
        owner.SetDebugger(&run);
        // Answers come back to this thread, as to the window's.
        owner.SetAnswerPoster([this](CommandQueue::Work answer) {
            std::lock_guard<std::mutex> lock(answersMutex);
            answers.push_back(std::move(answer));
        });
        run.onStopRequest = [this] {
            if (handDriven) {  // slices run by hand: the machine never pauses
                ++stops;
                return;
            }
            owner.SetPause(1, 0);
            run.EnterStopped();
            ++stops;
        };
    }
    void TearDown() override {
        owner.Shutdown();
        answers.clear();
        ConfigRoot = pugi::xml_node();
    }
    void Build(int model) {
        ConfigRoot.child("Model").attribute("current").set_value(kModelNames[model]);
        std::vector<uint8_t> rom(model == kModelC2717 ? 16384 : 4096, 0);
        owner.BuildMachine(ReadMachineSettings(ConfigRoot), 1, static_cast<int32_t>(rom.size()), rom.data());
        owner.ResetMachine(0);
        run.AttachMachine(OwnerParts(owner).cpu.get(), OwnerParts(owner).memory.get(), model);
    }
    // The program, the machine paused and stopped in the debugger as the
    // window leaves it; stopped false: neither, for slices run by hand.
    void Program(bool stopped = true) {
        Build(kModel2A);
        Mem().EndBootMapping();
        for (size_t i = 0; i < kProgram.size(); ++i) Mem().WriteByte(0x4000 + static_cast<int>(i), kProgram[i]);
        Cpu().PC = 0x4000;
        handDriven = !stopped;
        if (stopped) run.EnterStopped();
    }
    // Runs the answers that came by now here.
    void RunAnswers() {
        std::vector<CommandQueue::Work> taken;
        {
            std::lock_guard<std::mutex> lock(answersMutex);
            taken.swap(answers);
        }
        for (CommandQueue::Work& a : taken) a();
    }
    // A run command as the window posts it, waited for with its answer; what
    // the command returned. A paused machine runs again.
    DebuggerState Go(std::function<DebuggerState()> command) {
        auto result = std::make_shared<DebuggerState>(DebuggerState::Stopped);
        auto done = std::make_shared<bool>(false);
        run.PostRun([command, result] { return *result = command(); }, [done] { *done = true; });
        for (int i = 0; i < 5000 && !*done; ++i) {
            RunAnswers();
            if (!*done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(*done) << "the command never ran";
        return *result;
    }
    DebuggerState Go(DebuggerState (RunControl::*command)()) {
        return Go([this, command] { return (run.*command)(); });
    }
    // Waits until a stop's answer opened the debugger again; false when it
    // never stopped.
    bool RunUntilStopped() {
        const int before = stops;
        for (int i = 0; i < 4000; ++i) {
            RunAnswers();
            if (stops != before && run.Stopped()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        owner.SetPause(1, 0);
        return false;
    }
    // The system 8255 set up as a monitor does: port C all outputs.
    void SystemPortOutputs() { OwnerParts(owner).systemPio->WritePort(0xF7, 0x82, 0); }
    ChipCpu8080& Cpu() { return *OwnerParts(owner).cpu; }
    ChipMemory& Mem() { return *OwnerParts(owner).memory; }

    pugi::xml_document doc;
    MachineOwner owner;
    RunControl run{owner.Debugger()};
    int stops = 0;
    bool handDriven = false;
    std::mutex answersMutex;
    std::vector<CommandQueue::Work> answers;
};

TEST_F(DebuggerRunTest, BreakpointMidSliceStopsBeforeTheInstructionAndKeepsTheSliceClock) {
    Program(false);
    run.SetBp(1, 0x4012, true);
    const int32_t start = Cpu().SliceClock;
    owner.PreciseTimerCpuTimer();
    EXPECT_TRUE(run.Stopped());
    EXPECT_EQ(Cpu().PC, 0x4012);
    EXPECT_EQ(Cpu().A, 5);  // DCR not executed
    // LXI 10, CALL 17, MVI 7 cycles; one extra cycle each time more than 12 gathered (27: two).
    EXPECT_EQ(Cpu().SliceClock, start + 34 + 2);
    // The stop keeps further slices out until a run command.
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(Cpu().PC, 0x4012);

    EXPECT_EQ(Go(&RunControl::Run), DebuggerState::Running);  // steps off the breakpoint
    EXPECT_EQ(Cpu().A, 4);
    EXPECT_EQ(run.State(), DebuggerState::Running);
    const int32_t kept = Cpu().SliceClock;
    ASSERT_LT(kept, 4096);
    owner.PreciseTimerCpuTimer();  // JNZ back to the breakpoint: 10 cycles, DCR not run
    EXPECT_EQ(Cpu().PC, 0x4012);
    EXPECT_EQ(Cpu().A, 4);
    EXPECT_EQ(Cpu().SliceClock, kept + 10);
}

TEST_F(DebuggerRunTest, UserBreakpointOpensTheDebugger) {
    Program();
    run.SetBp(3, 0x4016, true);
    Go(&RunControl::Run);
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4016);
    EXPECT_EQ(Cpu().A, 0);
    EXPECT_EQ(owner.GetRunState(), 1);
}

TEST_F(DebuggerRunTest, StepOverACallRunsTheWholeRoutine) {
    Program();
    run.Step();  // LXI SP
    ASSERT_EQ(Cpu().PC, 0x4003);
    EXPECT_EQ(Go(&RunControl::StepOver), DebuggerState::StepOver);
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4006);
    EXPECT_EQ(Cpu().A, 0);
    EXPECT_EQ(Cpu().SP, 0x5000);
    EXPECT_FALSE(run.Bp(0).active.load());  // the temporary breakpoint never survives a stop
}

TEST_F(DebuggerRunTest, StepOverStopsAtABreakpointInsideTheRoutine) {
    Program();
    run.Step();
    run.SetBp(6, 0x4013, true);
    Go(&RunControl::StepOver);
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4013);
    EXPECT_EQ(Cpu().A, 4);
}

TEST_F(DebuggerRunTest, StepOverAConditionalCallNotTaken) {
    Program();
    Cpu().SP = 0x5000;
    Cpu().PC = 0x4020;
    run.Step();  // XRA A: Z set, CNZ not taken
    EXPECT_EQ(Go(&RunControl::StepOver), DebuggerState::StepOver);
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4024);
}

TEST_F(DebuggerRunTest, StepOverARecursionWithoutEndStopsOnlyAtABreakpoint) {
    Program(false);
    Cpu().SP = 0x5000;
    Cpu().PC = 0x4030;
    EXPECT_EQ(Go(&RunControl::StepOver), DebuggerState::StepOver);  // never ran: slices by hand
    for (int i = 0; i < 3; ++i) owner.PreciseTimerCpuTimer();  // slices as the timer runs them
    EXPECT_EQ(run.State(), DebuggerState::StepOver);
    run.SetBp(1, 0x4030, true);
    owner.PreciseTimerCpuTimer();
    EXPECT_TRUE(run.Stopped());
    EXPECT_EQ(Cpu().PC, 0x4030);
    EXPECT_LT(Cpu().SP, 0x4FFE);
}

TEST_F(DebuggerRunTest, StepOverARecursiveCallStopsAtTheSameStackLevel) {
    Program();
    // 4040: DCR A; CNZ 4040h; RET -- called with A = 3 it nests three deep.
    const uint8_t code[] = {0x3D, 0xC4, 0x40, 0x40, 0xC9, 0xCD, 0x40, 0x40, 0x00, 0xC3, 0x48, 0x40};
    for (int i = 0; i < 12; ++i) Mem().WriteByte(0x4040 + i, code[i]);
    Cpu().SP = 0x5000;
    Cpu().A = 3;
    Cpu().PC = 0x4045;
    Go([this] {
        const DebuggerState how = run.StepOver();
        // Without the temporary breakpoint only the return at the caller's level can end it.
        run.Bp(0).active.store(0);
        return how;
    });
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4048);
    EXPECT_EQ(Cpu().SP, 0x5000);
    EXPECT_EQ(Cpu().A, 0);
}

TEST_F(DebuggerRunTest, StepOutLeavesTheRoutineAndIsAStepOnAReturn) {
    Program();
    for (int i = 0; i < 3; ++i) run.Step();  // LXI, CALL, MVI
    ASSERT_EQ(Cpu().PC, 0x4012);
    EXPECT_EQ(Go(&RunControl::StepOut), DebuggerState::StepOut);
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4006);
    EXPECT_EQ(Cpu().SP, 0x5000);
    // On a RET it is a single step.
    Cpu().PC = 0x4016;
    Cpu().SP = 0x4FFE;
    Mem().WriteWord(0x4FFE, 0x4007);
    EXPECT_EQ(Go(&RunControl::StepOut), DebuggerState::Stopped);
    EXPECT_TRUE(run.Stopped());
    EXPECT_EQ(Cpu().PC, 0x4007);
}

TEST_F(DebuggerRunTest, RunToNextAndRunPastABreakpointOnPc) {
    Program();
    Cpu().SP = 0x5000;
    Cpu().PC = 0x4006;
    EXPECT_EQ(Go(&RunControl::RunToNext), DebuggerState::Running);
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4007);
    // Standing on an active breakpoint, run goes past it to the next one.
    run.SetBp(1, 0x4007, true);
    run.SetBp(2, 0x4008, true);
    Go(&RunControl::Run);
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(Cpu().PC, 0x4008);
}

TEST_F(DebuggerRunTest, BreakpointFromALine) {
    Program();
    for (int k = 1; k <= 6; ++k) EXPECT_TRUE(run.SetBreakpointFromLine(static_cast<uint16_t>(0x100 * k), -1));
    EXPECT_EQ(run.Bp(6).address.load(), 0x600);
    EXPECT_FALSE(run.SetBreakpointFromLine(0x700, -1));  // all six active, none selected
    EXPECT_TRUE(run.SetBreakpointFromLine(0x700, 2));     // the selected item
    EXPECT_EQ(run.Bp(3).address.load(), 0x700);
}

TEST_F(DebuggerRunTest, AllRamSwitchRestoresWhatItPatched) {
    Build(kModel2A);
    Mem().WriteWord(0x0000, 0x1234);  // into the RAM under the boot ROM
    Cpu().PC = 0x4567;
    Cpu().SetPSW(0xA5C3);
    Cpu().SetInte(1);
    const uint16_t rom0 = Mem().ReadWord(0), rom2 = Mem().ReadWord(2);
    // Boot mapping in force: refused, nothing changes.
    EXPECT_FALSE(run.SwitchAllRam());
    EXPECT_EQ(Mem().GetAllRamFlag(), 0);
    EXPECT_EQ(Mem().ReadWord(0), rom0);
    EXPECT_EQ(Mem().ReadWord(2), rom2);
    EXPECT_EQ(Cpu().PC, 0x4567);

    Mem().EndBootMapping();
    SystemPortOutputs();
    OwnerParts(owner).systemPio->WritePort(0xF7, 0x09, 0);  // all RAM off
    ASSERT_EQ(Mem().GetAllRamFlag(), 0);
    Mem().WriteWord(0x0000, 0x1111);
    Mem().WriteWord(0x0002, 0x2222);
    const uint32_t clock = Cpu().TotalClock;
    EXPECT_TRUE(run.SwitchAllRam());
    EXPECT_EQ(Mem().GetAllRamFlag(), 1);
    EXPECT_EQ(Cpu().TotalClock, clock + 7 + 10);  // MVI and OUT
    EXPECT_TRUE(run.SwitchAllRam());
    EXPECT_EQ(Mem().GetAllRamFlag(), 0);
    EXPECT_EQ(Mem().ReadWord(0), 0x1111);
    EXPECT_EQ(Mem().ReadWord(2), 0x2222);
    EXPECT_EQ(Cpu().PC, 0x4567);
    EXPECT_EQ(Cpu().GetPSW(), 0xA5C3);
    EXPECT_EQ(Cpu().INTE, 1);
    // A model without the switch.
    Build(kModel1);
    EXPECT_FALSE(run.SwitchAllRam());
}

TEST_F(DebuggerRunTest, RemapSwitchOnlyOutsideTheBootMapping) {
    Build(kModelC2717);
    Cpu().PC = 0x1234;
    const uint8_t remap = Mem().GetRemapFlag();
    EXPECT_FALSE(run.SwitchRemap());
    EXPECT_EQ(Mem().GetRemapFlag(), remap);
    EXPECT_EQ(Cpu().PC, 0x1234);
    Mem().EndBootMapping();
    SystemPortOutputs();
    ASSERT_EQ(Mem().GetRemapFlag(), 0);
    ASSERT_EQ(Mem().GetAllRamFlag(), 0);
    Mem().WriteWord(0, 0xBEEF);
    EXPECT_TRUE(run.SwitchRemap());
    EXPECT_EQ(Mem().GetRemapFlag(), 1);
    EXPECT_TRUE(run.SwitchRemap());
    EXPECT_EQ(Mem().GetRemapFlag(), 0);
    EXPECT_EQ(Mem().ReadWord(0), 0xBEEF);
    EXPECT_EQ(Cpu().PC, 0x1234);
    // The All RAM switch of this model.
    EXPECT_TRUE(run.SwitchAllRam());
    EXPECT_EQ(Mem().GetAllRamFlag(), 1);
    Build(kModel2A);
    EXPECT_FALSE(run.SwitchRemap());
}

}  // namespace

namespace {

// A 4 KB monitor of our own for Model-2A that sets the system 8255 up as a
// monitor must on this model: port A output (keyboard columns), port B
// input (rows), port C lower output (tones, PC3 the LED) and port C upper
// input, so that PC4, which maps RAM over the ROM when low, floats high and
// the monitor at 8000h stays visible once the boot mapping ends.
//   0000/8000 JMP 8003h; LXI SP,7000h
//   MVI A,8Ah; OUT 87h      the mode (ends the boot mapping)
//   MVI A,08h; OUT 86h      LED on (PC3)
//   loop: MVI A,05h; OUT 84h; IN 85h; JMP loop   scan keyboard column 5
std::vector<uint8_t> MonitorLikeRom() {
    std::vector<uint8_t> rom = {0xC3, 0x03, 0x80, 0x31, 0x00, 0x70, 0x3E, 0x8A, 0xD3, 0x87, 0x3E, 0x08, 0xD3, 0x86,
                                0x3E, 0x05, 0xD3, 0x84, 0xDB, 0x85, 0xC3, 0x0E, 0x80};
    rom.resize(4096, 0x00);
    return rom;
}

class AllRamOnAMonitorTest : public DebuggerRunTest {
protected:
    void BootMonitor() {
        ConfigRoot.child("Model").attribute("current").set_value("Model-2A");
        const std::vector<uint8_t> rom = MonitorLikeRom();
        owner.BuildMachine(ReadMachineSettings(ConfigRoot), 1, static_cast<int32_t>(rom.size()), rom.data());
        owner.ResetMachine(0);
        run.AttachMachine(OwnerParts(owner).cpu.get(), OwnerParts(owner).memory.get(), kModel2A);
        handDriven = true;
        for (int i = 0; i < 3; ++i) owner.PreciseTimerCpuTimer();
        ASSERT_EQ(Mem().GetBootFlag(), 0);
        ASSERT_GE(Cpu().PC, 0x800E);
        ASSERT_LE(Cpu().PC, 0x8016);
        // A byte in the RAM beneath the monitor (writes always reach RAM).
        Mem().WriteByte(0x8000, 0x5A);
    }
    uint8_t Leds() { return OwnerParts(owner).systemPio->leds.load(); }
    uint8_t Pins(int port) { return OwnerParts(owner).systemPio->pio.GetPortOutput(port); }
};

TEST_F(AllRamOnAMonitorTest, SwitchMapsRamOverTheMonitorAndBackKeepingTheOtherLines) {
    BootMonitor();
    EXPECT_EQ(Mem().GetAllRamFlag(), 0);
    EXPECT_EQ(Mem().ReadByte(0x8000), 0xC3);
    EXPECT_EQ(Leds() & 0x06, 0x02);  // LED PC3 on, all-RAM LED off
    const uint8_t portA = Pins(0), portC = Pins(2);
    EXPECT_EQ(portA, 0x05);
    Mem().WriteWord(0x0000, 0x1111);
    Mem().WriteWord(0x0002, 0x2222);
    const uint16_t pc = Cpu().PC, af = Cpu().GetPSW();

    ASSERT_TRUE(run.SwitchAllRam());
    EXPECT_EQ(Mem().GetAllRamFlag(), 1);
    EXPECT_EQ(Leds() & 0x04, 0x04);
    EXPECT_EQ(Mem().ReadByte(0x8000), 0x5A);
    // Only PC4 changed on the 8255's pins.
    EXPECT_EQ(Pins(2), portC & ~0x10);
    EXPECT_EQ(Pins(0), portA);
    EXPECT_EQ(Leds() & 0x02, 0x02);
    // What the patch used is given back.
    EXPECT_EQ(Mem().ReadWord(0x0000), 0x1111);
    EXPECT_EQ(Mem().ReadWord(0x0002), 0x2222);
    for (uint16_t a = 4; a < 16; ++a) EXPECT_EQ(Mem().ReadByte(a), 0x00) << a;
    EXPECT_EQ(Cpu().PC, pc);
    EXPECT_EQ(Cpu().GetPSW(), af);

    ASSERT_TRUE(run.SwitchAllRam());
    EXPECT_EQ(Mem().GetAllRamFlag(), 0);
    EXPECT_EQ(Leds() & 0x04, 0x00);
    EXPECT_EQ(Mem().ReadByte(0x8000), 0xC3);
    EXPECT_EQ(Pins(2), portC);
    // The monitor runs on, scanning its column.
    for (int i = 0; i < 3; ++i) owner.PreciseTimerCpuTimer();
    EXPECT_GE(Cpu().PC, 0x800E);
    EXPECT_LE(Cpu().PC, 0x8016);
    EXPECT_EQ(Pins(0), 0x05);
}

// In the monitor's mode PC4 is an input: the bit set/reset command that
// drives an output line leaves it floating high, as on the chip, while a
// mode word that makes port C upper an output brings it low.
TEST_F(AllRamOnAMonitorTest, AProgramsBitCommandLeavesTheInputLineAndAModeWordDrivesIt) {
    BootMonitor();
    SystemPIO& sys = *OwnerParts(owner).systemPio;
    sys.WritePort(0xF7, 0x08, 0);  // PC4 reset
    EXPECT_EQ(Mem().GetAllRamFlag(), 0);
    EXPECT_EQ(Mem().ReadByte(0x8000), 0xC3);
    sys.WritePort(0xF7, 0x82, 0);  // port C upper output, latch 0
    EXPECT_EQ(Mem().GetAllRamFlag(), 1);
    EXPECT_EQ(Mem().ReadByte(0x8000), 0x5A);
}

}  // namespace

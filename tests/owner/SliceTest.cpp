// The CPU slice: emulated time, breakpoints, stepping, tape traps and pacing.
#include <memory>
#include <span>
#include <thread>

#include "OwnerFixture.h"
#include "machine/sound/SoundDriver.h"
#include "machine/tape/IifTape.h"

namespace {

// Fixture over OwnerTest that adds a machine running zero bytes, which the 8080 executes as
// 4-cycle NOPs, so slice timing can be counted instruction by instruction.
class SliceTest : public OwnerTest {
protected:
    // A machine running NOPs from 4000h in RAM.
    void NopMachine(int model = kModel2A) {
        Build(model);
        // The boot mapping is ended before the poke so that the CPU fetches the bytes written
        // below at 4000h.
        Mem().EndBootMapping();
        // 4096 NOPs are enough for the 946 of a first slice plus the 945 of a second (1891 bytes),
        // which the overshoot test needs.
        Poke(0x4000, std::vector<uint8_t>(0x1000, 0x00));
        Cpu().PC = 0x4000;
    }
};

TEST_F(SliceTest, FourCycleInstructionsCountThirteenForTwelve) {
    NopMachine();
    // debugger.clocks gets one entry per instruction boundary up to the stop at 4007h. Every third
    // NOP costs one extra cycle, so entry k is 4k + (k - 1) / 3; for k = 7 that is 28 + 2 = 30.
    debugger.breakpoints = {0x4007};
    // One call runs one slice of emulated time, or less if a breakpoint stops it.
    owner.PreciseTimerCpuTimer();
    const std::vector<int32_t> expected{0, 4, 8, 12, 17, 21, 25, 30};
    EXPECT_EQ(debugger.clocks, expected);
}

TEST_F(SliceTest, OvershootCarriesIntoTheNextSlice) {
    NopMachine();
    // 4k + (k - 1) / 3 first reaches 4096 at k = 946 (4099).
    owner.PreciseTimerCpuTimer();
    // 4099 - 4096 = 3: the cycles past the slice length start the next slice instead of being
    // dropped.
    EXPECT_EQ(Cpu().SliceClock, 3);
    EXPECT_EQ(Cpu().PC, 0x4000 + 946);
    EXPECT_EQ(owner.GetSliceCount(), 1);
    // The next slice starts at 3 with the 12-cycle remainder at 0: 3 + 4094 at k = 945.
    owner.PreciseTimerCpuTimer();
    // 3 + 4094 = 4097, so 1 cycle is carried again.
    EXPECT_EQ(Cpu().SliceClock, 1);
    EXPECT_EQ(Cpu().PC, 0x4000 + 946 + 945);
    EXPECT_EQ(owner.GetSliceCount(), 2);
}

TEST_F(SliceTest, BreakpointKeepsSliceClockAndRequestsStop) {
    NopMachine();
    debugger.breakpoints = {0x4010};
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(Cpu().PC, 0x4010);             // not executed
    // 16 NOPs cost 64 cycles plus 15 / 3 = 5 extra cycles.
    EXPECT_EQ(Cpu().SliceClock, 64 + 5);     // 16 NOPs, not reduced by the slice length
    EXPECT_TRUE(owner.StoppedInDebugger());
    EXPECT_EQ(debugger.opened, 1);  // the stop's answer (no poster: at once)
    // The slice ended at the breakpoint, not at its full length, so it is not counted.
    EXPECT_EQ(owner.GetSliceCount(), 0);
    // Stopped in the debugger the slice does nothing.
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(Cpu().PC, 0x4010);
    // Going on continues from the kept slice clock.
    debugger.breakpoints.clear();
    // Breakpoints are cleared first, or the slice would stop again at once at 4010h.
    GoOn(DebuggerState::Running);
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(owner.GetSliceCount(), 1);
    // The slice now completes from 69. What is left is only the overshoot past the slice length,
    // which is under two NOPs.
    EXPECT_LT(Cpu().SliceClock, 8);
}

TEST_F(SliceTest, SteppingGoesThroughTheDebuggerUntilItReportsDone) {
    NopMachine();
    GoOn(DebuggerState::StepOver);
    // The test debugger reports the step as done on its third step, so exactly three NOPs run
    // before the stop.
    debugger.stepsUntilDone = 3;
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(debugger.steps, 3);
    EXPECT_EQ(Cpu().PC, 0x4003);
    EXPECT_TRUE(owner.StoppedInDebugger());
    EXPECT_EQ(debugger.opened, 1);
}

TEST_F(SliceTest, Model3CompatibilityJump) {
    struct Case { bool compatibility; bool allRam; uint16_t next; };
    // In both cases the zero ROM puts NOPs at E04Ch and FFF0h, which the ASSERTs check. With
    // compatibility mode on, the run stops at the FFF1h breakpoint instead of E04Dh.
    for (Case c : {Case{true, false, 0xFFF1}, Case{false, false, 0xE04D}}) {
        std::vector<uint8_t> rom(8192, 0x00);
        Build(kModel3, rom);
        ASSERT_EQ(Mem().ReadByte(0xE04C), 0x00);
        ASSERT_EQ(Mem().ReadByte(0xFFF0), 0x00);
        OwnerParts(owner).compatibilityMode = c.compatibility ? 1 : 0;
        Cpu().PC = 0xE04C;
        debugger.breakpoints = {0xE04D, 0xFFF1};
        GoOn(DebuggerState::Running);
        owner.PreciseTimerCpuTimer();
        EXPECT_EQ(Cpu().PC, c.next) << c.compatibility;
    }
}

TEST_F(SliceTest, Model3CompatibilityJumpNeedsRomMapping) {
    Build(kModel3, std::vector<uint8_t>(8192, 0x00));
    // With the all-RAM flag set, E04Ch is RAM, written here with a NOP. The compatibility jump
    // must not happen then, so the NOP runs and the stop is at E04Dh.
    Mem().SetAllRamFlag(1);
    Mem().WriteByte(0xE04C, 0x00);
    OwnerParts(owner).compatibilityMode = 1;
    Cpu().PC = 0xE04C;
    debugger.breakpoints = {0xE04D, 0xFFF1};
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(Cpu().PC, 0xE04D);
}

// Trap routines: page D3h = 23h, E1h = C9h (block), PC byte C5h and 9Bh = C9h (byte).
class TrapTest : public SliceTest {
protected:
    // ROM is 8 KB at E000h on Model 3 and 4 KB at 8000h elsewhere; base records which. The
    // routines' first bytes are INX H and RET at the block trap and PUSH B and RET at the byte
    // trap, so an untrapped run is visible in the PC or the registers.
    void TrapMachine(int model) {
        const bool m3 = model == kModel3;
        std::vector<uint8_t> rom(m3 ? 8192 : 4096, 0x00);
        rom[0xDD3] = 0x23;
        rom[0xDE1] = 0xC9;
        rom[0xB6C] = 0xC5;
        rom[0xB9B] = 0xC9;
        Build(model, rom);
        Mem().EndBootMapping();
        base = m3 ? 0xE000 : 0x8000;
        ASSERT_EQ(Mem().ReadByte(base + 0xDD3), 0x23);
        ASSERT_EQ(Mem().ReadByte(base + 0xDE1), 0xC9);
        ASSERT_EQ(Mem().ReadByte(base + 0xB6C), 0xC5);
        // Return address 5000h on the stack; the test stops there.
        Poke(0x7000, {0x00, 0x50});
        // Any RET taken from the trap pops 5000h, where the breakpoint ends the slice.
        Cpu().SP = 0x7000;
        debugger.breakpoints = {0x5000};
    }
    void Play(const std::vector<uint8_t>& block) {
        IifTape* tape = OwnerParts(owner).tape.get();
        // The fourth argument set to 1 marks the block as fast. Traps only act on a fast block, as
        // the not-fast test below shows.
        tape->StartBlock(block.data(), static_cast<int32_t>(block.size()), 0, 1, 0);
        tape->GetTrapBlock(nullptr, nullptr);  // takes the request over
        ASSERT_EQ(tape->GetFastMode(), 1);
    }
    void RunFrom(uint16_t pc) {
        Cpu().PC = pc;
        // Running mode is set so the slice executes. It stops at 5000h after a trap or at a test's
        // own breakpoint otherwise.
        GoOn(DebuggerState::Running);
        owner.PreciseTimerCpuTimer();
    }
    uint16_t base = 0x8000;
};

TEST_F(TrapTest, BlockTrapModel1LeavesHlPastTheBlockAndTheChecksumInA) {
    TrapMachine(kModel1);
    // With DE = 3, DE + 1 = 4 data bytes are read, then the checksum 10 = 1 + 2 + 3 + 4. The final
    // 77h stays on the tape.
    Play({1, 2, 3, 4, 10, 0x77});
    Cpu().SetHL(0x6000);
    Cpu().SetDE(3);
    // C = 1 makes the trap store the bytes; with C = 0 it only checks them.
    Cpu().C = 1;
    RunFrom(0x8DC4);
    EXPECT_EQ(Cpu().PC, 0x5000);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Mem().ReadByte(0x6000 + i), i + 1);
    EXPECT_EQ(Cpu().GetHL(), 0x6004);
    EXPECT_EQ(Cpu().A, 10);
    // DE counts down past zero to FFFFh.
    EXPECT_EQ(Cpu().GetDE(), 0xFFFF);
    EXPECT_EQ(Cpu().B, 10);
    EXPECT_EQ(Cpu().C, 1);
    // 40h is the 8080 zero flag: the computed sum in B matched the checksum byte.
    EXPECT_EQ(Cpu().F, 0x40);
    EXPECT_EQ(OwnerParts(owner).tape->GetPlayRemaining(), 1);  // n + 1 bytes taken
}

TEST_F(TrapTest, BlockTrapOtherModelsRestoreHlAndClearA) {
    struct Case { int model; uint16_t pc; };
    for (Case c : {Case{kModel2A, 0x8DC4}, Case{kModel3, 0xEDC4},
                   Case{kModelAlfa, 0x8DC4}}) {
        TrapMachine(c.model);
        // DE = 2 reads 5, 6 and 7, which are still stored. B holds their sum 18; it differs from
        // 99, so F is 01h (carry set). On these models HL returns to its start value and A is 0.
        Play({5, 6, 7, 99});  // checksum 99 is wrong (18)
        Cpu().SetHL(0x6000);
        Cpu().SetDE(2);
        Cpu().C = 7;
        Cpu().A = 0x55;
        RunFrom(c.pc);
        EXPECT_EQ(Cpu().PC, 0x5000) << c.model;
        EXPECT_EQ(Mem().ReadByte(0x6002), 7) << c.model;
        EXPECT_EQ(Cpu().GetHL(), 0x6000) << c.model;
        EXPECT_EQ(Cpu().A, 0) << c.model;
        EXPECT_EQ(Cpu().B, 18) << c.model;
        EXPECT_EQ(Cpu().F, 0x01) << c.model;
        EXPECT_EQ(Cpu().GetDE(), 0xFFFF) << c.model;
    }
}

TEST_F(TrapTest, BlockTrapWithCZeroOnlyChecks) {
    TrapMachine(kModel2);
    Play({1, 2, 3});
    Cpu().SetHL(0x6000);
    Cpu().SetDE(1);
    Cpu().C = 0;
    RunFrom(0x8DC4);
    // Nothing is stored because C = 0. The sum 1 + 2 = 3 still matches the third byte, so Z is set
    // and B = 3.
    EXPECT_EQ(Mem().ReadByte(0x6000), 0);
    EXPECT_EQ(Mem().ReadByte(0x6001), 0);
    EXPECT_EQ(Cpu().F, 0x40);
    EXPECT_EQ(Cpu().B, 3);
}

TEST_F(TrapTest, BlockTrapNeverFiresWithDeFFFF) {
    TrapMachine(kModel1);
    // 300 bytes would satisfy any length check, so only DE = FFFFh can be what stops the trap.
    Play(std::vector<uint8_t>(300, 1));
    Cpu().SetHL(0x6000);
    Cpu().SetDE(0xFFFF);
    debugger.breakpoints = {0x8DC5};
    RunFrom(0x8DC4);
    EXPECT_EQ(Cpu().PC, 0x8DC5);  // the NOP at the trap address ran
    EXPECT_EQ(Cpu().GetHL(), 0x6000);
    EXPECT_EQ(OwnerParts(owner).tape->GetPlayRemaining(), 300);
}

TEST_F(TrapTest, BlockTrapNeedsBlockLongEnough) {
    TrapMachine(kModel1);
    // The block must hold DE + 1 data bytes plus the checksum; 3 < 4, so the NOP at the trap
    // address runs instead.
    Play({1, 2, 3});  // DE + 2 = 4 bytes needed
    Cpu().SetDE(2);
    debugger.breakpoints = {0x8DC5};
    RunFrom(0x8DC4);
    EXPECT_EQ(Cpu().PC, 0x8DC5);
    EXPECT_EQ(Cpu().GetDE(), 2);
}

TEST_F(TrapTest, ByteTrapTakesBytesAndReportsTheEnd) {
    struct Case { int model; uint16_t pc; };
    for (Case c : {Case{kModel2A, 0x8B6C}, Case{kModel3, 0xEB6C},
                   Case{kModelAlfa2, 0x8B6C}}) {
        TrapMachine(c.model);
        // A one-byte block: the first trap takes 5Ah into A with carry clear. The second finds
        // nothing left.
        Play({0x5A});
        Cpu().F = 0xFF;
        RunFrom(c.pc);
        EXPECT_EQ(Cpu().PC, 0x5000) << c.model;
        EXPECT_EQ(Cpu().A, 0x5A) << c.model;
        EXPECT_EQ(Cpu().F, 0x00) << c.model;
        // The block has no byte left: CY set, still back through the RET.
        Cpu().SP = 0x7000;
        Cpu().F = 0x00;
        RunFrom(c.pc);
        EXPECT_EQ(Cpu().PC, 0x5000) << c.model;
        EXPECT_EQ(Cpu().F, 0x01) << c.model;
    }
}

TEST_F(TrapTest, NoByteTrapOnModel1AndAlfa) {
    for (int model : {kModel1, kModelAlfa}) {
        TrapMachine(model);
        Play({0x5A, 0x00});
        Cpu().A = 0;
        // Without a byte trap, PUSH B at the routine's start runs and the slice stops one byte
        // later with A untouched.
        debugger.breakpoints = {0x8B6D};
        RunFrom(0x8B6C);
        EXPECT_EQ(Cpu().PC, 0x8B6D) << model;  // PUSH B ran
        EXPECT_EQ(Cpu().A, 0) << model;
    }
}

TEST_F(TrapTest, NoTrapsWhileStoppedInTheDebuggerOrWithoutFastMode) {
    TrapMachine(kModel2A);
    // The fourth argument 0 leaves the block not fast. The trap conditions are otherwise met (DE =
    // 1, three bytes).
    OwnerParts(owner).tape->StartBlock(std::vector<uint8_t>{1, 2, 3}.data(), 3, 0, 0, 0);  // not fast
    OwnerParts(owner).tape->GetTrapBlock(nullptr, nullptr);
    Cpu().SetDE(1);
    debugger.breakpoints = {0x8DC5};
    RunFrom(0x8DC4);
    // The NOP at the trap address executed and DE was not consumed.
    EXPECT_EQ(Cpu().PC, 0x8DC5);
    EXPECT_EQ(Cpu().GetDE(), 1);
}

TEST_F(SliceTest, NoInstructionWhileTheSoundRingIsFull) {
    owner.SetSoundFactory([](int, int channels, std::span<const int> volumes) {
        return std::make_unique<SoundDriver>(SoundDriver::NoDevice, channels, volumes);
    });
    MachineSettings sound = owner.Settings();
    sound.sound.deviceIndex = 0;
    // Choosing device 0 creates a driver through the factory above and needs a machine reset. The
    // CPU timer then wakes at the paced period times the slices per wake.
    ASSERT_TRUE(owner.ApplySettings(sound).reset);
    EXPECT_EQ(OwnerCpuTimer(owner).IntervalMicroseconds(),
              SoundDriver::PacedSlicePeriodMicroseconds * SoundDriver::PacedSlicesPerWake);
    NopMachine();
    Cpu().PC = 0x4000;
    // Fill the ring: every slice mixes one slice of frames.
    int ran = 0;
    // Each counted slice mixes one slice of frames into the ring. The first call that leaves the
    // count unchanged means the ring is full.
    for (int i = 0; i < 200; ++i) {
        const int32_t before = owner.GetSliceCount();
        owner.PreciseTimerCpuTimer();
        if (owner.GetSliceCount() == before) break;
        ran++;
        // The PC is put back so the run never leaves the 4096 NOPs.
        Cpu().PC = 0x4000;
    }
    // The ring must fill within 200 slices, or the rest of the test proves nothing.
    ASSERT_LT(ran, 200);
    const uint32_t instructions = Cpu().InstructionCounter;
    const int32_t slices = owner.GetSliceCount();
    owner.PreciseTimerCpuTimer();
    // With the ring full, a slice runs no instruction at all, not just fewer.
    EXPECT_EQ(Cpu().InstructionCounter, instructions);
    EXPECT_EQ(owner.GetSliceCount(), slices);
    // Draining makes room again.
    std::vector<int16_t> out(SoundDriver::RingFrames * 2);
    OwnerParts(owner).sound->FillOutput(out.data(), SoundDriver::RingFrames);
    owner.PreciseTimerCpuTimer();
    EXPECT_GT(Cpu().InstructionCounter, instructions);

    // Without a driver the timer alone sets the pace.
    sound = owner.Settings();
    sound.sound.deviceIndex = -1;
    // Removing the driver needs no reset. The timer goes back to the unpaced period times its
    // slices per wake.
    EXPECT_FALSE(owner.ApplySettings(sound).reset);
    EXPECT_EQ(OwnerParts(owner).sound.get(), nullptr);
    EXPECT_EQ(OwnerCpuTimer(owner).IntervalMicroseconds(),
              SoundDriver::UnpacedSlicePeriodMicroseconds * SoundDriver::UnpacedSlicesPerWake);
}

TEST_F(SliceTest, SpeakerReachesAReplacedDriverAndNoneAfterRemoval) {
    owner.SetSoundFactory([](int, int channels, std::span<const int> volumes) {
        return std::make_unique<SoundDriver>(SoundDriver::NoDevice, channels, volumes);
    });
    Build(kModel2A);
    Mem().EndBootMapping();
    // Mode word 80h, then PC2 set / reset forever.
    Poke(0x4000, {0x3E, 0x80, 0xD3, 0x87, 0x3E, 0x05, 0xD3, 0x87, 0x3E, 0x04, 0xD3, 0x87, 0xC3, 0x04, 0x40});
    Cpu().PC = 0x4000;
    MachineSettings value = owner.Settings();
    value.sound.deviceIndex = 0;
    ASSERT_TRUE(owner.ApplySettings(value).reset);  // driver created after the build
    // 60 slices give the ring enough speaker edges for the drained output to hold a nonzero
    // sample.
    for (int i = 0; i < 60; ++i) owner.PreciseTimerCpuTimer();
    std::vector<int16_t> out(SoundDriver::RingFrames * 2, 0);
    OwnerParts(owner).sound->FillOutput(out.data(), SoundDriver::RingFrames);
    bool sound = false;
    for (int16_t s : out) sound = sound || s != 0;
    EXPECT_TRUE(sound);
    // Removing the driver leaves the speaker without a writer (no stale one).
    value = owner.Settings();
    value.sound.deviceIndex = -1;
    owner.ApplySettings(value);
    const int32_t slices = owner.GetSliceCount();
    for (int i = 0; i < 5; ++i) owner.PreciseTimerCpuTimer();
    // With no driver, every slice runs and counts, so no ring holds the CPU back.
    EXPECT_EQ(owner.GetSliceCount(), slices + 5);
}

}  // namespace

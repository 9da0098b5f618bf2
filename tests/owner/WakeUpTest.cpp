// Several slices per host wake-up: the emulated machine sees exactly what it
// saw with one slice per wake-up (cycles, memory, screen, sound, interrupts),
// and host keys posted between two wake-ups reach the matrix in order.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "OwnerFixture.h"
#include "machine/pio/KeyEventQueue.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/sound/SoundDriver.h"
#include "platform/KeyState.h"

namespace {

// At 4000h: 8255 mode 82h, the video interrupt on (port 6Ch, where a build
// has it), EI; then forever: increment every byte of C000h-FFFFh, and every
// 64 bytes select a keyboard column, read its rows and flip the speaker.
// At 0038h (RST 7, the interrupt): count the interrupts at 5F00h.
const std::vector<uint8_t> kProgram = {
    0x31, 0x00, 0x7F,  // 4000 LXI SP,7F00h
    0x3E, 0x82,        // 4003 MVI A,82h
    0xD3, 0x87,        // 4005 OUT 87h
    0x3E, 0xC0,        // 4007 MVI A,C0h
    0xD3, 0x6C,        // 4009 OUT 6Ch
    0xFB,              // 400B EI
    0x21, 0x00, 0xC0,  // 400C LOOP: LXI H,C000h
    0x7E,              // 400F L2: MOV A,M
    0x3C,              // 4010 INR A
    0x77,              // 4011 MOV M,A
    0x23,              // 4012 INX H
    0x7D,              // 4013 MOV A,L
    0xE6, 0x3F,        // 4014 ANI 3Fh
    0xC2, 0x0F, 0x40,  // 4016 JNZ L2
    0x7C,              // 4019 MOV A,H
    0xE6, 0x0F,        // 401A ANI 0Fh
    0xD3, 0x84,        // 401C OUT 84h
    0xDB, 0x85,        // 401E IN 85h
    0x3A, 0x00, 0x70,  // 4020 LDA 7000h
    0xEE, 0x01,        // 4023 XRI 01h
    0x32, 0x00, 0x70,  // 4025 STA 7000h
    0xC6, 0x04,        // 4028 ADI 04h (PC2 reset / set)
    0xD3, 0x87,        // 402A OUT 87h
    0x7C,              // 402C MOV A,H
    0xB7,              // 402D ORA A
    0xC2, 0x0F, 0x40,  // 402E JNZ L2
    0xC3, 0x0C, 0x40,  // 4031 JMP LOOP
};
const std::vector<uint8_t> kHandler = {
    0xE5,              // 0038 PUSH H
    0x2A, 0x00, 0x5F,  // 0039 LHLD 5F00h
    0x23,              // 003C INX H
    0x22, 0x00, 0x5F,  // 003D SHLD 5F00h
    0xE1,              // 0040 POP H
    0xFB,              // 0041 EI
    0xC9,              // 0042 RET
};

// What the emulated machine shows after a run.
struct Seen {
    uint32_t cycles = 0;
    int32_t slices = 0;
    uint16_t pc = 0;
    std::vector<uint8_t> memory;   // the whole 64 KB as the CPU reads it
    std::vector<uint8_t> picture;  // the renderer's bitmap
    std::vector<int16_t> sound;    // every frame handed to the device
    int interrupts = 0;
    bool operator==(const Seen&) const = default;
};

class Machine {
public:
    Machine(int model, bool sound) {
        if (sound)
            owner.SetSoundFactory([](int, int channels, std::span<const int> volumes) {
                return std::make_unique<SoundDriver>(SoundDriver::NoDevice, channels, volumes);
            });
        const std::vector<uint8_t> rom(model == kModel3 ? 8192 : 4096, 0);
        // Built without sound, then the document's sound device.
        const MachineSettings stored = ReadMachineSettings(ConfigRoot);
        MachineSettings silent = stored;
        silent.sound.deviceIndex = -1;
        owner.BuildMachine(silent, 1, static_cast<int32_t>(rom.size()), rom.data());
        owner.ApplySettings(stored);
        owner.ResetMachine(0);
        ChipMemory& mem = *OwnerParts(owner).memory;
        mem.EndBootMapping();
        mem.WriteBlock(0x4000, kProgram.data(), static_cast<int32_t>(kProgram.size()));
        mem.WriteBlock(0x0038, kHandler.data(), static_cast<int32_t>(kHandler.size()));
        mem.WriteByte(0x5F00, 0);
        mem.WriteByte(0x5F01, 0);
        OwnerParts(owner).cpu->PC = 0x4000;
    }
    bool Loaded() {
        ChipMemory& mem = *OwnerParts(owner).memory;
        for (size_t i = 0; i < kProgram.size(); ++i)
            if (mem.ReadByte(0x4000 + static_cast<int32_t>(i)) != kProgram[i]) return false;
        for (size_t i = 0; i < kHandler.size(); ++i)
            if (mem.ReadByte(0x38 + static_cast<int32_t>(i)) != kHandler[i]) return false;
        return true;
    }
    // What the device takes between two wake-ups: all that is mixed.
    void Drain() {
        SoundDriver* d = OwnerParts(owner).sound.get();
        if (!d) return;
        const int frames = d->BufferedFrames();
        if (frames == 0) return;
        std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
        d->FillOutput(out.data(), static_cast<unsigned long>(frames));
        sound.insert(sound.end(), out.begin(), out.end());
    }
    Seen Look() {
        Seen s;
        ChipCpu8080& cpu = *OwnerParts(owner).cpu;
        ChipMemory& mem = *OwnerParts(owner).memory;
        s.cycles = cpu.TotalClock;
        s.slices = owner.GetSliceCount();
        s.pc = cpu.PC;
        for (int a = 0; a < 0x10000; ++a) s.memory.push_back(mem.ReadByte(a));
        ScreenDAD85& screen = *OwnerParts(owner).screen;
        screen.Paint(mem.GetVideoRam());
        {
            auto lock = screen.LockBitmap();
            s.picture.assign(screen.Bits(), screen.Bits() + static_cast<size_t>(screen.Stride()) * screen.Height());
        }
        s.sound = sound;
        s.interrupts = mem.ReadByte(0x5F00) | mem.ReadByte(0x5F01) << 8;
        return s;
    }

    MachineOwner owner;
    std::vector<int16_t> sound;
};

class WakeUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(doc.load_string(kOwnerConfigXml));
        ConfigRoot = doc.document_element();
        ConfigRoot.child("Screen").append_attribute("video-cpu-interrupt").set_value("true");
    }
    void TearDown() override { ConfigRoot = pugi::xml_node(); }
    void Use(int model, bool sound) {
        ConfigRoot.child("Model").attribute("current").set_value(kOwnerModelNames[model]);
        ConfigRoot.child("Sound").attribute("device-index").set_value(sound ? "0" : "-1");
    }
    pugi::xml_document doc;
};

TEST_F(WakeUpTest, WakeUpsOfSeveralSlicesShowTheMachineWhatSingleSlicesShowIt) {
    constexpr int kWakeUps = 60;  // 600 ms of emulated time, past the sound ring's first filling
    for (int model = kModel1; model < kModelCount; ++model) {
        for (bool sound : {false, true}) {
            SCOPED_TRACE(std::string(kOwnerModelNames[model]) + (sound ? ", sound device stand-in" : ", no sound"));
            Use(model, sound);
            Machine batched(model, sound), single(model, sound);
            ASSERT_TRUE(batched.Loaded());
            ASSERT_TRUE(single.Loaded());
            ASSERT_EQ(OwnerParts(batched.owner).sound.get() != nullptr, sound);
            const int perWake = sound ? SoundDriver::PacedSlicesPerWake : SoundDriver::UnpacedSlicesPerWake;
            // The stand-in's ring fills whole before its stream starts: the
            // wake-up that fills it ends at the slice it skips, and the
            // single slices skip there too.
            for (int w = 0; w < kWakeUps; ++w) {
                batched.owner.RunSlices(perWake);
                batched.Drain();
                for (int i = 0; i < perWake; ++i) single.owner.PreciseTimerCpuTimer();
                single.Drain();
                ASSERT_EQ(batched.owner.GetSliceCount(), single.owner.GetSliceCount()) << "wake-up " << w;
            }
            const Seen a = batched.Look(), b = single.Look();
            EXPECT_GE(a.slices, kWakeUps * perWake - (sound ? 1 : 0));
            EXPECT_EQ(a.cycles, b.cycles);
            EXPECT_EQ(a.pc, b.pc);
            EXPECT_EQ(a.interrupts, b.interrupts);
            EXPECT_TRUE(a.memory == b.memory);
            EXPECT_TRUE(a.picture == b.picture);
            EXPECT_EQ(a.sound.size(), b.sound.size());
            EXPECT_TRUE(a.sound == b.sound);
            // The run did something to compare: slices' worth of cycles, a
            // video interrupt every 10 slices where the build has one, and a
            // speaker heard.
            EXPECT_GE(a.cycles, static_cast<uint32_t>(a.slices * SliceRunner::kSliceCycles));
            if (OwnerParts(batched.owner).videoInterrupt)
                EXPECT_EQ(a.interrupts, (a.slices - 1) / SliceRunner::kVideoInterruptSlices);  // the last one not yet taken
            else
                EXPECT_EQ(a.interrupts, 0);
            if (sound) {
                bool heard = false;
                for (int16_t s : a.sound) heard = heard || s != 0;
                EXPECT_TRUE(heard);
            }
        }
    }
}

// A full sound ring ends a wake-up at the slice it skips; the next wake-up
// goes on once the device has taken some.
TEST_F(WakeUpTest, AFullSoundRingEndsTheWakeUp) {
    Use(kModel2A, true);
    Machine m(kModel2A, true);
    ASSERT_TRUE(m.Loaded());
    // The stand-in's ring fills whole before its stream starts: 50 slices.
    int ran = 0;
    for (int w = 0; w < 20; ++w) ran += m.owner.RunSlices(SoundDriver::PacedSlicesPerWake);
    EXPECT_EQ(ran, SoundDriver::RingSlices);
    EXPECT_EQ(m.owner.RunSlices(SoundDriver::PacedSlicesPerWake), 0);
    std::vector<int16_t> out(SoundDriver::SliceFrames * 2 * 2);
    OwnerParts(m.owner).sound->FillOutput(out.data(), SoundDriver::SliceFrames * 2);
    EXPECT_EQ(m.owner.RunSlices(SoundDriver::PacedSlicesPerWake), 2);
}

// A breakpoint ends the wake-up at its slice, and the machine then holds
// for the debugger: the wake-ups after it run nothing.
class WakeUpStopTest : public OwnerTest {};

TEST_F(WakeUpStopTest, ABreakpointEndsTheWakeUpAndTheMachineHolds) {
    Build(kModel2A);
    Mem().EndBootMapping();
    Poke(0x4000, std::vector<uint8_t>(0x3000, 0x00));  // NOPs: 946 or 945 to a slice
    Cpu().PC = 0x4000;
    debugger.breakpoints = {0x4000 + 946 + 945 + 100};  // in the third slice
    EXPECT_EQ(owner.RunSlices(5), 2);
    EXPECT_EQ(Cpu().PC, 0x4000 + 946 + 945 + 100);
    EXPECT_TRUE(owner.StoppedInDebugger());
    EXPECT_EQ(owner.RunSlices(5), 0);
    EXPECT_EQ(Cpu().PC, 0x4000 + 946 + 945 + 100);
    EXPECT_EQ(owner.GetSliceCount(), 2);
}

// How many slices a wake-up runs for the host time since the last one.
TEST(SlicesDue, HostTimeAtTheSlicePeriodCarriedAndCapped) {
    constexpr int64_t kMs = 1000000, kPeriod = 2 * kMs;
    struct Case {
        const char* name;
        std::vector<int64_t> since;  // host time before each wake-up (0: no last one)
        std::vector<int> due;
        std::vector<bool> key = {};  // a key waiting at each wake-up (none when empty)
    };
    const Case cases[] = {
        {"on time", {0, 10 * kMs, 10 * kMs, 10 * kMs}, {5, 5, 5, 5}},
        {"a little early, then a little late", {0, 9 * kMs + 999000, 10 * kMs + 1000}, {5, 5, 5}},
        {"jitter of most of a slice evens out", {0, 11 * kMs + 200000, 8 * kMs + 800000, 10 * kMs}, {5, 6, 4, 5}},
        {"late by two slices", {0, 14 * kMs, 10 * kMs}, {5, 7, 5}},
        {"late by more than a wake-up: twice at most, nothing carried", {0, 35 * kMs, 10 * kMs}, {5, 10, 5}},
        {"after a pause: afresh", {0, 10 * kMs, 41 * kMs, 10 * kMs}, {5, 5, 5, 5}},
        {"a key right after a wake-up: its slice, run less after it",
         {0, 10 * kMs, 400000, 9 * kMs + 600000},
         {5, 5, 1, 4},
         {false, false, true, false}},
        {"two keys at once: the second waits, the machine being ahead",
         {0, 200000, 200000, 9 * kMs + 600000},
         {5, 1, 0, 4},
         {false, true, true, false}},
        {"a key with a slice due anyway: nothing more", {0, 10 * kMs, 1 * kMs + 500000}, {5, 5, 1}, {false, false, true}},
    };
    for (const Case& c : cases) {
        int64_t owed = 0;
        std::vector<int> due;
        for (size_t i = 0; i < c.since.size(); ++i)
            due.push_back(SliceRunner::SlicesDue(c.since[i], kPeriod, 5, owed, i < c.key.size() && c.key[i]));
        EXPECT_EQ(due, c.due) << c.name;
    }
    // The paced period: 5.4 ms wake-ups of 1.8 ms slices offer 1000 / 1.8 slices a second.
    int64_t owed = 0;
    int total = 0;
    for (int i = 0; i < 1000; ++i)
        total += SliceRunner::SlicesDue(i == 0 ? 0 : 5400000, SoundDriver::PacedSlicePeriodMicroseconds * 1000LL,
                                        SoundDriver::PacedSlicesPerWake, owed, false);
    EXPECT_EQ(total, 3000);
}

// The key scanner of KeyTapsTest: logs every change of the first pressed key
// at 6000h, the count at 5FFFh.
const std::vector<uint8_t> kScanner = {
#include "KeyScanner.inc"
};

TEST_F(WakeUpTest, KeysPostedBetweenTwoWakeUpsReachTheMatrixInOrder) {
    // Column / row bit of Q, W, E, 1 and M, as the scanner logs them.
    struct Key {
        int vk;
        int column, rows;
    };
    const Key keys[] = {{'Q', 0, 0x04}, {'W', 1, 0x04}, {'E', 2, 0x04}, {'1', 0, 0x02}, {'M', 7, 0x10}};
    Use(kModel2A, false);
    Machine batched(kModel2A, false), single(kModel2A, false);
    for (Machine* m : {&batched, &single}) {
        ChipMemory& mem = *OwnerParts(m->owner).memory;
        mem.WriteBlock(0x4000, kScanner.data(), static_cast<int32_t>(kScanner.size()));
        OwnerParts(m->owner).cpu->PC = 0x4000;
    }
    constexpr int kPerWake = SoundDriver::UnpacedSlicesPerWake;
    auto wake = [&] {
        batched.owner.RunSlices(kPerWake);
        for (int i = 0; i < kPerWake; ++i) single.owner.PreciseTimerCpuTimer();
    };
    for (int i = 0; i < 4; ++i) wake();  // the program is scanning
    // Each round: three taps typed between two wake-ups, the same at the
    // same slice boundary of the single-slice run.
    std::vector<std::pair<int, int>> expected;
    for (int round = 0; round < 10; ++round) {
        for (int t = 0; t < 3; ++t) {
            const Key& k = keys[(round * 3 + t) % 5];
            expected.emplace_back(k.column, k.rows);
            for (Machine* m : {&batched, &single}) {
                m->owner.KeyEvents().Post(k.vk, true);
                m->owner.KeyEvents().Post(k.vk, false);
            }
        }
        wake();
    }
    for (int i = 0; i < 2000 && batched.owner.KeyEvents().Waiting() > 0; ++i) wake();
    ASSERT_EQ(batched.owner.KeyEvents().Waiting(), 0u);
    for (int i = 0; i < 8; ++i) wake();
    std::vector<std::pair<int, int>> logged;
    ChipMemory& mem = *OwnerParts(batched.owner).memory;
    for (int i = 0; i < mem.ReadByte(0x5FFF); ++i) logged.emplace_back(mem.ReadByte(0x6000 + 2 * i), mem.ReadByte(0x6001 + 2 * i));
    EXPECT_EQ(logged, expected);
    const Seen a = batched.Look(), b = single.Look();
    EXPECT_EQ(a.cycles, b.cycles);
    EXPECT_TRUE(a.memory == b.memory);
}


// A key wakes the CPU early (InputArrived); that wake-up, with less than half
// a slice due by host time, still runs a slice that takes the key.
TEST_F(WakeUpTest, AWakeUpForAKeyRunsASliceThatTakesIt) {
    Use(kModel2A, false);
    Machine m(kModel2A, false);
    ChipMemory& mem = *OwnerParts(m.owner).memory;
    mem.WriteBlock(0x4000, kScanner.data(), static_cast<int32_t>(kScanner.size()));
    OwnerParts(m.owner).cpu->PC = 0x4000;
    m.owner.RunSlices(4 * SoundDriver::UnpacedSlicesPerWake);  // the program is scanning
    m.owner.CpuTimerWake();  // a wake-up on time
    m.owner.KeyEvents().Post('Q', true);
    const int32_t before = m.owner.GetSliceCount();
    m.owner.CpuTimerWake();  // the early one, right after it
    EXPECT_GE(m.owner.GetSliceCount() - before, 1);
    EXPECT_EQ(m.owner.KeyEvents().Waiting(), 0u);
    m.owner.RunSlices(SoundDriver::UnpacedSlicesPerWake);
    ASSERT_GE(mem.ReadByte(0x5FFF), 1);
    EXPECT_EQ(mem.ReadByte(0x6000), 0);     // Q: column 0
    EXPECT_EQ(mem.ReadByte(0x6001), 0x04);  // row bit 2
}

}  // namespace

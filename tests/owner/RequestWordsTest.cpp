// The controls tick: the keyboard scan and its conditions, the LEDs and the
// tape icon; a window's request holding the CPU.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "OwnerFixture.h"
#include "machine/pio/SystemPIO.h"
#include "machine/tape/IifTape.h"
#include "platform/KeyState.h"

namespace {

// The browser's side as the controls tick sees it.
class WatchingBrowser : public TapeBrowserLink {
public:
    bool active = false;
    bool busy = false;
    int updates = 0;
    void SetTapeDevice(IifTape*) override {}
    void SetAvailable(bool) override {}
    bool IsActiveWindow() override { return active; }
    bool Busy() override { return busy; }
    void PeriodicUpdate() override { updates++; }
};

class LedView : public FakeView {
public:
    int led[3] = {-1, -1, -1};
    std::vector<int> tapeIcons;
    void SetLed(int index, bool on) override { led[index] = on ? 1 : 0; }
    void ShowTapeIcon(int image) override { tapeIcons.push_back(image); }
};

class RequestWordsTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        owner.SetTapeBrowser(&watching);
        owner.SetView(&leds);
        OwnerParts(owner).keys.Clear();
        // The window thread's answers wait here until the test runs them.
        held.Attach(owner);
    }
    void TearDown() override {
        owner.SetAnswerPoster(nullptr);
        OwnerParts(owner).keys.Clear();
        owner.SetTapeBrowser(nullptr);
        owner.SetView(nullptr);
        OwnerTest::TearDown();
    }
    size_t RunAnswers() { return held.Run(); }
    WatchingBrowser watching;
    LedView leds;
    HeldAnswers held;
};

TEST_F(RequestWordsTest, EmulationThreadNeverWaitsAndTheCpuHoldsUntilTheRequestIsServed) {
    Build(kModel2A);
    Mem().EndBootMapping();
    Poke(0x4000, std::vector<uint8_t>(0x1000, 0x00));
    Cpu().PC = 0x4000;
    // Raised inside a slice (the CPU mutex held on the emulation thread), the
    // request returns at once with its answer handed to the window thread;
    // the user-interface thread can then take the CPU mutex (a pause on
    // focus loss while the new-tape dialog is open).
    std::vector<int> served;
    owner.RunAsCommand([&] {  // on the emulation thread, between two slices
        owner.HoldForWindow([&] {
            served.push_back(1);
            // A request raised while one is served is not lost: it is served
            // after this one, and the CPU holds until both are.
            owner.HoldForWindow([&] {
                served.push_back(2);
                owner.ReleaseWindowHold();
            });
            owner.ReleaseWindowHold();
        });
    });
    EXPECT_TRUE(served.empty());
    EXPECT_TRUE(owner.CpuHeldForWindow());
    owner.SetPause(1, 0);
    owner.SetPause(0, 0);
    // While it waits the CPU holds: no instruction runs. The machine runs on
    // its timer, so its registers are read under the CPU mutex.
    auto pcNow = [this] {
        uint16_t pc = 0;
        owner.RunAsCommand([&] { pc = Cpu().PC; });
        return pc;
    };
    const uint16_t pc = pcNow();
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(pcNow(), pc);
    // Pausing and running the machine does not release the hold.
    EXPECT_TRUE(owner.CpuHeldForWindow());
    EXPECT_EQ(RunAnswers(), 1u);
    EXPECT_EQ(served, std::vector<int>{1});
    EXPECT_TRUE(owner.CpuHeldForWindow());
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(pcNow(), pc);
    EXPECT_EQ(RunAnswers(), 1u);
    EXPECT_EQ(served, (std::vector<int>{1, 2}));
    EXPECT_FALSE(owner.CpuHeldForWindow());
    owner.PreciseTimerCpuTimer();
    EXPECT_NE(pcNow(), pc);
    // A release with nothing held does not count ahead.
    owner.ReleaseWindowHold();
    owner.HoldForWindow([] {});
    EXPECT_TRUE(owner.CpuHeldForWindow());
    owner.ReleaseWindowHold();
    EXPECT_FALSE(owner.CpuHeldForWindow());
    RunAnswers();
    owner.SetPause(1, 0);
}

TEST_F(RequestWordsTest, ARequestRaisedInsideASliceEndsItAfterTheInstruction) {
    Build(kModel2A);
    Mem().EndBootMapping();
    // The tape handler raises a request when a played part ends, inside the
    // slice, as a recorded block's end does.
    Poke(0x4000, std::vector<uint8_t>(0x1000, 0x00));
    Cpu().PC = 0x4000;
    struct Raiser {
        MachineOwner* owner;
        int served = 0;
        uint8_t Handle(int event) {
            if (event != TapeEventPartEnd) return 0;
            owner->HoldForWindow([this] {
                served++;
                owner->ReleaseWindowHold();
            });
            return 1;
        }
    } raiser{&owner};
    IifTape& tape = *OwnerParts(owner).tape;
    tape.SetEventHandler(MakeClosure<&Raiser::Handle>(&raiser));
    const std::vector<uint8_t> part(63, 0x55);
    tape.StartBlock(part.data(), 63, 0, 0, 1);  // a later header part: silent gap, lead-in, bytes
    int slices = 0;
    while (!owner.CpuHeldForWindow() && slices++ < 20000) owner.PreciseTimerCpuTimer();
    ASSERT_TRUE(owner.CpuHeldForWindow());
    const int32_t count = owner.GetSliceCount();
    const int32_t clock = Cpu().SliceClock;
    EXPECT_LT(clock, 4096);  // ended early, the clock kept
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(owner.GetSliceCount(), count);
    EXPECT_EQ(Cpu().SliceClock, clock);
    EXPECT_EQ(raiser.served, 0);
    EXPECT_EQ(RunAnswers(), 1u);
    EXPECT_EQ(raiser.served, 1);
    owner.PreciseTimerCpuTimer();
    EXPECT_EQ(owner.GetSliceCount(), count + 1);
    tape.SetEventHandler(IifTape::EventHandler());
}

TEST_F(RequestWordsTest, KeyboardScanOnlyWhenNeitherWindowHoldsIt) {
    Build(kModel2A);
    SystemPIO& sys = *OwnerParts(owner).systemPio;
    // Space is column 0, row bit 10h.
    OwnerParts(owner).keys.SetKey(VK_SPACE, true);
    struct Case {
        bool browserActive, browserBusy;
        bool debuggerStopped;
        bool scanned;
    };
    const Case cases[] = {{false, false, false, true}, {true, false, false, false}, {false, true, false, false},
                          {false, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.browserActive << " " << c.browserBusy << " " << c.debuggerStopped);
        sys.matrix[0] = 0;
        watching.active = c.browserActive;
        watching.busy = c.browserBusy;
        if (c.debuggerStopped) StopAtPc();
        // The controls tick decides for the tape browser; the slices' next
        // keyboard step scans; no slice runs while the debugger holds the machine.
        owner.TimerRefreshControlsTimer();
        watching.busy = false;
        for (int i = 0; i < SliceRunner::kKeyboardSlices; ++i) owner.PreciseTimerCpuTimer();
        EXPECT_EQ(sys.matrix[0].load() == 0x10, c.scanned);
        GoOn(DebuggerState::Running);
    }
    watching.active = false;
    owner.SetPause(1, 0);
}

TEST_F(RequestWordsTest, TwoMachinesNeverShareKeys) {
    Build(kModel2A);
    MachineOwner other;
    other.BuildMachine(ReadMachineSettings(ConfigRoot), 0, 0, nullptr);
    // Space is column 0, row bit 10h; each owner scans its own key state.
    OwnerParts(owner).keys.SetKey(VK_SPACE, true);
    for (int i = 0; i < SliceRunner::kKeyboardSlices; ++i) {
        owner.PreciseTimerCpuTimer();
        other.PreciseTimerCpuTimer();
    }
    EXPECT_EQ(OwnerParts(owner).systemPio->matrix[0].load(), 0x10);
    EXPECT_EQ(OwnerParts(other).systemPio->matrix[0].load(), 0x00);
    owner.SetPause(1, 0);
    other.SetPause(1, 0);
}

TEST_F(RequestWordsTest, LedsFollowTheSystemPortBits) {
    Build(kModel2A);
    for (uint8_t bits = 0; bits < 8; ++bits) {
        OwnerParts(owner).systemPio->leds = bits;
        owner.TimerRefreshControlsTimer();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(leds.led[i], (bits >> i) & 1) << int(bits) << " led " << i;
    }
}

TEST_F(RequestWordsTest, TapeIconFollowsPlayingOnlyWhenItChanges) {
    Build(kModel2A);
    owner.TimerRefreshControlsTimer();
    EXPECT_TRUE(leds.tapeIcons.empty());  // idle from the start: nothing to change
    IifTape& tape = *OwnerParts(owner).tape;
    const std::vector<uint8_t> block(16, 0x55);
    tape.StartBlock(block.data(), static_cast<int32_t>(block.size()), 1, 0, 0);
    tape.GetFastMode();  // the emulation thread takes the request over
    ASSERT_EQ(tape.GetActivity(), 10);
    owner.TimerRefreshControlsTimer();
    owner.TimerRefreshControlsTimer();
    tape.StartBlock(nullptr, 0, 0, 0, 0);
    tape.GetFastMode();
    owner.TimerRefreshControlsTimer();
    EXPECT_EQ(leds.tapeIcons, (std::vector<int>{10, 0}));
}

TEST_F(RequestWordsTest, ClosingStopsTheControlsTick) {
    Build(kModel2A);
    OwnerClosing(owner) = 1;
    owner.TimerRefreshControlsTimer();
    EXPECT_EQ(watching.updates, 0);
    OwnerClosing(owner) = 0;
}

}  // namespace

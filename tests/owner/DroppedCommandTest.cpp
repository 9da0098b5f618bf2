// A command that a caller waits for and that never runs: the window closes
// between the caller's check and its post, the owner shuts down while it
// waits in the queue, or no timer thread can start to run it. The caller, on
// a thread that is not the window's, returns all the same and learns that
// its work did not run; what each of the window's commands then reports.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "OwnerFixture.h"
#include "machine/snapshot/Snapshot.h"
#include "platform/PreciseTimer.h"

namespace {

constexpr auto kBound = std::chrono::seconds(60);

// Polls cond until it holds, at most kBound.
bool Eventually(const std::function<bool()>& cond) {
    const auto end = std::chrono::steady_clock::now() + kBound;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A call on a thread of its own. Its result is waited for at most kBound; a
// call that hangs is left behind.
class Caller {
public:
    explicit Caller(std::function<bool()> call) {
        auto task = std::make_shared<std::packaged_task<bool()>>(std::move(call));
        result = task->get_future();
        std::thread([task] { (*task)(); }).detach();
    }
    // The call returned; said: what it returned.
    ::testing::AssertionResult Returned(bool& said) {
        if (result.wait_for(kBound) != std::future_status::ready)
            return ::testing::AssertionFailure() << "the caller still waits after " << kBound.count() << " s";
        said = result.get();
        return ::testing::AssertionSuccess();
    }

private:
    std::future<bool> result;
};

// Holds the timer thread inside a command until released, so that commands
// posted meanwhile wait in the queue.
class TimerThreadHold {
public:
    ::testing::AssertionResult Take(MachineOwner& owner) {
        owner.Post([this] {
            std::unique_lock<std::mutex> lock(mutex);
            started = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        });
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, kBound, [this] { return started; }))
            return ::testing::AssertionFailure() << "the holding command never ran";
        return ::testing::AssertionSuccess();
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
};

enum class Drop {
    ClosingAfterTheCheck,  // the window closes between the caller's check of closing and its post
    ShutdownWhileQueued,   // the owner shuts down while the command waits in the queue
    NoTimerThread,         // no timer thread can start to run it
};

const char* DropName(Drop drop) {
    switch (drop) {
        case Drop::ClosingAfterTheCheck: return "ClosingAfterTheCheck";
        case Drop::ShutdownWhileQueued: return "ShutdownWhileQueued";
        case Drop::NoTimerThread: return "NoTimerThread";
    }
    return "";
}

class DroppedCommandFixture : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        Build(kModel2A);  // all NOP, never run
    }
    void TearDown() override {
        hold.Release();
        if (closer.joinable()) closer.join();
        TPreciseTimer::RefuseThreadStarts(false);
        OwnerBeforePost(owner, {});
        OwnerTest::TearDown();
    }

    // Makes call on a thread of its own while its command is dropped as drop
    // says; true when the call returned (said: what it returned).
    ::testing::AssertionResult CallDropped(Drop drop, std::function<bool()> call, bool& said) {
        switch (drop) {
            case Drop::ClosingAfterTheCheck: {
                OwnerBeforePost(owner, [this] { owner.StartClosing(); });
                Caller caller(std::move(call));
                return caller.Returned(said);
            }
            case Drop::ShutdownWhileQueued: {
                if (auto taken = hold.Take(owner); !taken) return taken;
                Caller caller(std::move(call));
                if (!Eventually([this] { return OwnerCommandsWaiting(owner); }))
                    return ::testing::AssertionFailure() << "the command was never queued";
                // The window thread shuts the owner down; the timer thread
                // finishes the command that held it only once closing.
                closer = std::thread([this] { owner.Shutdown(); });
                if (!Eventually([this] { return owner.IsClosing(); }))
                    return ::testing::AssertionFailure() << "the owner never started closing";
                hold.Release();
                closer.join();
                return caller.Returned(said);
            }
            case Drop::NoTimerThread: {
                TPreciseTimer::ShutdownThread();
                TPreciseTimer::RefuseThreadStarts(true);
                Caller caller(std::move(call));
                return caller.Returned(said);
            }
        }
        return ::testing::AssertionFailure() << "no such drop";
    }

    TimerThreadHold hold;
    std::thread closer;
};

class DroppedCommandTest : public DroppedCommandFixture, public ::testing::WithParamInterface<Drop> {};

TEST_P(DroppedCommandTest, TheCallerReturnsAndLearnsThatTheWorkDidNotRun) {
    std::atomic<bool> worked{false};
    bool said = true;
    ASSERT_TRUE(CallDropped(GetParam(), [&] { return owner.RunAsCommand([&] { worked = true; }); }, said));
    EXPECT_FALSE(said);
    EXPECT_FALSE(worked);
}

// Not dropped: the caller on another thread learns that its work ran, on
// the emulation thread.
TEST_F(DroppedCommandFixture, ACallerOnAnotherThreadLearnsThatTheWorkRan) {
    std::atomic<bool> onTimer{false};
    Caller caller([&] { return owner.RunAsCommand([&] { onTimer = TPreciseTimer::OnTimerThread(); }); });
    bool said = false;
    ASSERT_TRUE(caller.Returned(said));
    EXPECT_TRUE(said);
    EXPECT_TRUE(onTimer);
}

INSTANTIATE_TEST_SUITE_P(Drops, DroppedCommandTest,
                         ::testing::Values(Drop::ClosingAfterTheCheck, Drop::ShutdownWhileQueued, Drop::NoTimerThread),
                         [](const auto& info) { return std::string(DropName(info.param)); });

class DroppedWindowCommandTest;

// One of the window's commands made while its command is dropped: what it
// reports, and that nothing changed.
struct WindowCommand {
    const char* name;
    // Before the drop: what the command needs.
    std::function<void(DroppedWindowCommandTest&)> prepare;
    // The call; true when it reported that it did not run.
    std::function<bool(DroppedWindowCommandTest&)> reportsNotRun;
    // Afterwards: nothing changed.
    std::function<void(DroppedWindowCommandTest&)> check;
};

class DroppedWindowCommandTest : public DroppedCommandFixture,
                                 public ::testing::WithParamInterface<std::tuple<Drop, int>> {
public:
    using OwnerTest::Cpu;
    using OwnerTest::owner;
    using OwnerTest::view;
    TempDir dir;
    // As the call began.
    MachineSettings before;
    int settingsTold = 0;
    int runChanges = 0;
};

void Nothing(DroppedWindowCommandTest&) {}
// Paused already: a shutdown's own pause changes nothing.
void Paused(DroppedWindowCommandTest& t) { t.owner.SetPause(1, 1); }

// A machine of the given model, all NOP.
void BuildModel(DroppedWindowCommandTest& t, int model) {
    MachineSettings value = t.owner.Settings();
    value.model.current = model;
    const std::vector<uint8_t> rom(4096, 0);
    t.owner.BuildMachine(value, 1, int32_t(rom.size()), rom.data());
}

const std::vector<WindowCommand> kWindowCommands = {
    {"SaveSnapshot", Nothing,
     [](DroppedWindowCommandTest& t) { return t.owner.SaveSnapshot(t.dir.path + "/saved.psn", 0, {}) == 0; },
     [](DroppedWindowCommandTest& t) { EXPECT_FALSE(std::filesystem::exists(t.dir.path + "/saved.psn")); }},
    {"LoadSnapshot",
     [](DroppedWindowCommandTest& t) {
         // A snapshot of another model, which a load would build.
         BuildModel(t, kModel3);
         ASSERT_GT(t.owner.SaveSnapshot(t.dir.path + "/model3.psn", 0, {}), 0);
         BuildModel(t, kModel2A);
     },
     [](DroppedWindowCommandTest& t) {
         const SnapshotLoadResult r = t.owner.LoadSnapshot(t.dir.path + "/model3.psn", 0);
         return !r.Loaded() && !r.changed;
     },
     [](DroppedWindowCommandTest& t) { EXPECT_EQ(t.owner.GetModel(), kModel2A); }},
    {"ApplySettingsAsCommand", Nothing,
     [](DroppedWindowCommandTest& t) {
         MachineSettings now = t.owner.Settings();
         now.keyboard.useNumpad = !now.keyboard.useNumpad;
         const SettingsApplied done = t.owner.ApplySettingsAsCommand(now);
         // Nothing applied: the settings the machine has are those before.
         return done.codes.empty() && !done.reset && done.settings == t.before;
     },
     [](DroppedWindowCommandTest& t) {
         EXPECT_EQ(t.owner.Settings(), t.before);
         EXPECT_EQ(t.view.settingsTold, t.settingsTold);
     }},
    {"SetPause", Paused,
     [](DroppedWindowCommandTest& t) {
         t.owner.SetPause(0, 1);
         return t.owner.GetRunState() != 0;
     },
     [](DroppedWindowCommandTest& t) { EXPECT_EQ(t.view.runChanges, t.runChanges); }},
    {"StopInDebugger", Paused,
     [](DroppedWindowCommandTest& t) {
         t.owner.StopInDebugger();
         return t.owner.GetDebuggerState() == DebuggerState::Running;
     },
     [](DroppedWindowCommandTest& t) { EXPECT_EQ(t.view.runChanges, t.runChanges); }},
    {"ResetMachine", [](DroppedWindowCommandTest& t) { t.Cpu().PC = 0x1234; },
     [](DroppedWindowCommandTest& t) {
         t.owner.ResetMachine(0);
         return t.Cpu().PC == 0x1234;
     },
     Nothing},
    {"CopyScreen", Nothing,
     [](DroppedWindowCommandTest& t) {
         ScreenPicture picture;
         return !t.owner.CopyScreen(picture);
     },
     Nothing},
    {"RenderVideoRam", Nothing,
     [](DroppedWindowCommandTest& t) {
         ScreenPicture picture;
         const std::vector<uint8_t> videoRam(16384, 0x55);
         return !t.owner.RenderVideoRam(videoRam.data(), picture);
     },
     Nothing},
    {"SaveScreenBmp", Nothing,
     [](DroppedWindowCommandTest& t) { return t.owner.SaveScreenBmp(t.dir.path + "/screen.bmp") != 0; },
     [](DroppedWindowCommandTest& t) { EXPECT_FALSE(std::filesystem::exists(t.dir.path + "/screen.bmp")); }},
    {"StopWaveRecording", Nothing, [](DroppedWindowCommandTest& t) { return !t.owner.StopWaveRecording(); },
     Nothing},
    {"RunOnMachine", Nothing,
     [](DroppedWindowCommandTest& t) {
         return !t.owner.RunOnMachine([](MachineAccess& m) { m.cpu.PC = 0x4321; });
     },
     [](DroppedWindowCommandTest& t) { EXPECT_NE(t.Cpu().PC, 0x4321); }},
};

TEST_P(DroppedWindowCommandTest, ReportsThatItDidNotRunAndChangesNothing) {
    const auto [drop, index] = GetParam();
    const WindowCommand& command = kWindowCommands[size_t(index)];
    command.prepare(*this);
    if (HasFatalFailure()) return;
    before = owner.Settings();
    settingsTold = view.settingsTold;
    runChanges = view.runChanges;
    bool said = false;
    ASSERT_TRUE(CallDropped(drop, [&] { return command.reportsNotRun(*this); }, said));
    EXPECT_TRUE(said) << command.name << " did not report that it did not run";
    command.check(*this);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DroppedWindowCommandTest,
    ::testing::Combine(::testing::Values(Drop::ClosingAfterTheCheck, Drop::ShutdownWhileQueued, Drop::NoTimerThread),
                       ::testing::Range(0, int(kWindowCommands.size()))),
    [](const auto& info) {
        return std::string(kWindowCommands[size_t(std::get<1>(info.param))].name) + "_" +
               DropName(std::get<0>(info.param));
    });

// A timer whose thread cannot start says so and stays off; it starts once a
// thread can.
TEST(TimerThreadStartTest, ATimerWhoseThreadCannotStartSaysSoAndStaysOff) {
    TPreciseTimer timer;
    timer.SetOnTimer([](TPreciseTimer*) {});
    TPreciseTimer::ShutdownThread();
    TPreciseTimer::RefuseThreadStarts(true);
    const bool started = timer.SetEnabled(true);
    const bool enabled = timer.Enabled();
    TPreciseTimer::RefuseThreadStarts(false);
    EXPECT_FALSE(started);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(timer.SetEnabled(true));
    EXPECT_TRUE(timer.Enabled());
    timer.SetEnabled(false);
}

// A run of the queue from inside one of its commands does nothing: the
// outer run goes on with the commands it took, each once, and a command
// posted meanwhile waits for the next run.
TEST(CommandQueueRunTest, ARunFromInsideACommandIsRefusedAndTheQueueStaysWhole) {
    CommandQueue queue;
    std::vector<std::string> order;
    queue.Post(
        [&] {
            order.push_back("A");
            queue.Post([&] { order.push_back("D"); }, {});
            queue.RunPending();
            order.push_back("A done");
        },
        [&] { order.push_back("A answered"); });
    queue.Post([&] { order.push_back("B"); }, {});
    queue.Post([&] { order.push_back("C"); }, {});
    queue.RunPending();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A done", "A answered", "B", "C"}));
    queue.RunPending();
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A done", "A answered", "B", "C", "D"}));
    queue.RunPending();
    EXPECT_EQ(order.size(), 6u);
}

}  // namespace

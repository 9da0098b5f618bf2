// Commands posted to the machine: run on the emulation thread between
// slices, also while paused, in the order posted, with their answers handed
// to the poster's thread. The ThreadSanitizer build checks that a command
// never touches the machine while a slice runs.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "OwnerFixture.h"
#include "machine/core/ChangeCodes.h"
#include "machine/sound/SoundDriver.h"
#include "platform/PreciseTimer.h"

namespace {

class CommandQueueTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        owner.SetDebugger(nullptr);
        held.Attach(owner);
    }
    // Waits (at most 10 s) until count answers have come, then runs them here.
    bool RunAnswers(size_t count) {
        for (int i = 0; i < 1000 && held.Waiting() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return held.Waiting() >= count && held.Run() == count;
    }
    // Waits (at most 10 s) until more than five slices have run. A sound
    // stand-in's ring is taken out meanwhile, as a device would: nothing else
    // drains it, and a full ring holds the slices however long ago it filled.
    bool SlicesRun() {
        std::vector<int16_t> out(size_t(SoundDriver::RingFrames) * 2);
        const int32_t start = owner.GetSliceCount();
        for (int i = 0; i < 1000; ++i) {
            if (owner.GetSliceCount() > start + 5) return true;
            if (SoundDriver* sound = OwnerParts(owner).sound.get()) sound->FillOutput(out.data(), SoundDriver::RingFrames);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    HeldAnswers held;
};

TEST_F(CommandQueueTest, StepResetAndSettingsPostedFromASecondThreadWhileSlicesRun) {
    Build(kModel2A);  // all NOP
    owner.SetPause(0, 1);
    ASSERT_TRUE(SlicesRun());

    constexpr int kCommands = 600;
    // Written by the commands (emulation thread), read here after their answers.
    std::vector<int> ran;
    int offThread = 0;
    int wrongStep = 0;
    int wrongReset = 0;
    std::vector<int> answered;
    std::thread poster([&] {
        for (int i = 0; i < kCommands; ++i) {
            CommandQueue::Work work;
            switch (i % 3) {
                case 0:  // one debugger step
                    work = [&, i] {
                        if (!TPreciseTimer::OnTimerThread()) offThread++;
                        const uint16_t pc = Cpu().PC;
                        Cpu().Step();
                        Cpu().SyncDevices();
                        if (Cpu().PC != static_cast<uint16_t>(pc + 1)) wrongStep++;
                        ran.push_back(i);
                    };
                    break;
                case 1:  // reset: nothing runs between it and the end of the command
                    work = [&, i] {
                        if (!TPreciseTimer::OnTimerThread()) offThread++;
                        owner.ResetMachine(0);
                        if (Cpu().PC != 0) wrongReset++;
                        ran.push_back(i);
                    };
                    break;
                default:  // new settings
                    work = [&, i] {
                        if (!TPreciseTimer::OnTimerThread()) offThread++;
                        MachineSettings now = owner.Settings();
                        now.model.models[kModel3].compatibilityMode = !now.model.models[kModel3].compatibilityMode;
                        now.keyboard.useNumpad = !now.keyboard.useNumpad;
                        owner.ApplySettings(now);
                        ran.push_back(i);
                    };
                    break;
            }
            owner.Post(std::move(work), [&answered, i] { answered.push_back(i); });
            if (i % 7 == 0) std::this_thread::yield();
        }
    });
    // Meanwhile this thread pauses and runs the machine: some commands come
    // while it is paused.
    for (int i = 0; i < 50; ++i) {
        owner.SetPause(1, i % 2);
        std::this_thread::yield();
        owner.SetPause(0, i % 2);
    }
    poster.join();
    ASSERT_TRUE(RunAnswers(kCommands));
    owner.SetPause(1, 1);

    ASSERT_EQ(static_cast<int>(ran.size()), kCommands);
    ASSERT_EQ(static_cast<int>(answered.size()), kCommands);
    for (int i = 0; i < kCommands; ++i) {
        EXPECT_EQ(ran[i], i);
        EXPECT_EQ(answered[i], i);
    }
    EXPECT_EQ(offThread, 0);
    EXPECT_EQ(wrongStep, 0);
    EXPECT_EQ(wrongReset, 0);
    owner.Shutdown();
}

// The window's changes of the running machine from other threads while
// slices run: settings that replace the sound driver and snapshot loads
// across models on one, mutes and resets on another at the same time, each
// a command whose call returns once it ran.
TEST_F(CommandQueueTest, SettingsSnapshotsMutesAndResetsFromASecondThreadWhileSlicesRun) {
    owner.SetSoundFactory([](int, int channels, std::span<const int> volumes) {
        return std::make_unique<SoundDriver>(SoundDriver::NoDevice, channels, volumes);
    });
    TempDir dir;
    SnapshotSaveOptions options;
    options.withMonitor = true;
    const std::string snapshots[2] = {dir.path + "/model3.psn", dir.path + "/model2a.psn"};
    Build(kModel3);
    ASSERT_GT(owner.SaveSnapshot(snapshots[0], 0, options), 0);
    Build(kModel2A);
    ASSERT_GT(owner.SaveSnapshot(snapshots[1], 0, options), 0);
    MachineSettings sound = owner.Settings();
    sound.sound.deviceIndex = 0;
    owner.ApplySettingsAsCommand(sound);
    ASSERT_NE(OwnerParts(owner).sound.get(), nullptr);
    owner.SetPause(0, 1);
    ASSERT_TRUE(SlicesRun());

    constexpr int kRounds = 40;
    int loaded = 0;
    int lastModel = -1;
    // One thread changes the settings (a new sound driver each time) and
    // loads snapshots of two models; another mutes, unmutes and resets.
    std::thread window([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (i % 2 == 0) {
                MachineSettings now = owner.Settings();
                now.sound.deviceIndex = now.sound.deviceIndex == 0 ? 1 : 0;
                now.keyboard.useNumpad = !now.keyboard.useNumpad;
                owner.ApplySettingsAsCommand(now);
            } else {
                const int which = (i / 2) % 2;
                if (owner.LoadSnapshot(snapshots[which], 0).Loaded()) {
                    loaded++;
                    lastModel = which == 0 ? kModel3 : kModel2A;
                }
            }
        }
    });
    std::thread buttons([&] {
        for (int i = 0; i < kRounds; ++i) {
            owner.SetMute(i % 2 == 0);
            owner.ResetMachine(0);
        }
    });
    buttons.join();
    window.join();
    EXPECT_EQ(loaded, kRounds / 2);
    EXPECT_EQ(owner.View().Model(), lastModel);
    // The machine runs on after all of it.
    owner.SetPause(0, 1);
    EXPECT_TRUE(SlicesRun());
    owner.Shutdown();
}

TEST_F(CommandQueueTest, ACommandRunsWhilePausedWithoutASlice) {
    Build(kModel2A);
    owner.SetPause(1, 1);
    const uint16_t pc = Cpu().PC;
    const int32_t slices = owner.GetSliceCount();
    bool onTimer = false;
    uint16_t after = 0;
    owner.Post(
        [&] {
            onTimer = TPreciseTimer::OnTimerThread();
            Cpu().Step();
            after = Cpu().PC;
        },
        [] {});
    ASSERT_TRUE(RunAnswers(1));
    EXPECT_TRUE(onTimer);
    EXPECT_EQ(after, static_cast<uint16_t>(pc + 1));
    EXPECT_EQ(owner.GetSliceCount(), slices);
    EXPECT_EQ(owner.GetRunState(), 1);
    owner.Shutdown();
}

TEST_F(CommandQueueTest, WithoutAPosterTheAnswerFollowsItsCommand) {
    owner.SetAnswerPoster(nullptr);
    Build(kModel2A);
    std::mutex m;
    std::vector<int> order;
    owner.Post([&] { std::lock_guard<std::mutex> l(m); order.push_back(1); },
               [&] { std::lock_guard<std::mutex> l(m); order.push_back(2); });
    owner.Post([&] { std::lock_guard<std::mutex> l(m); order.push_back(3); });
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard<std::mutex> l(m);
            if (order.size() == 3) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(CommandQueueTest, ACommandPostedWhileClosingNeverRuns) {
    Build(kModel2A);
    owner.Shutdown();
    bool ran = false;
    owner.Post([&] { ran = true; }, [&] { ran = true; });
    owner.RunCommands();
    EXPECT_FALSE(ran);
}

// The view's change on a paused machine runs on the caller's thread and is
// drawn before the call returns (no timer draws while paused); an unchanged
// picture is not drawn again.
TEST_F(CommandQueueTest, AChangeShownOnAPausedMachineRunsHereAndIsDrawnAtOnce) {
    Build(kModel2A);
    owner.SetPause(1, 1);
    MachineView& machine = owner.View();
    machine.ShowChange([](MachineAccess&) {});  // the first picture
    const int before = view.repaints;
    std::thread::id ranOn;
    machine.ShowChange([&](MachineAccess& m) {
        ranOn = std::this_thread::get_id();
        m.memory.GetVideoRam()[37 * 64 + 11] ^= 0x15;
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(view.repaints, before + 1);
    machine.ShowChange([](MachineAccess&) {});
    EXPECT_EQ(view.repaints, before + 1);
    owner.Shutdown();
}

// A command still waiting runs first: the change shown after it is posted
// behind it, not made at once.
TEST_F(CommandQueueTest, AChangeShownBehindAWaitingCommandKeepsTheOrderPosted) {
    Build(kModel2A);
    owner.SetPause(1, 1);
    std::mutex m;
    std::vector<int> order;
    auto note = [&](int n) {
        std::lock_guard<std::mutex> l(m);
        order.push_back(n);
    };
    {
        MachineOwner::Reconfiguration hold(owner);  // no command runs meanwhile
        owner.Post([&] { note(1); });
        owner.View().ShowChange([&](MachineAccess&) { note(2); });
        std::lock_guard<std::mutex> l(m);
        EXPECT_TRUE(order.empty());
    }
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard<std::mutex> l(m);
            if (order.size() == 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A running machine's slices change the video RAM, so the change waits for a
// slice boundary on the emulation thread.
TEST_F(CommandQueueTest, AChangeShownOnARunningMachineIsPosted) {
    Build(kModel2A);
    owner.SetPause(0, 1);
    std::atomic<bool> ran{false};
    std::atomic<bool> onTimer{false};
    owner.View().ShowChange([&](MachineAccess&) {
        onTimer = TPreciseTimer::OnTimerThread();
        ran = true;
    });
    for (int i = 0; i < 1000 && !ran; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onTimer);
    owner.Shutdown();
}

TEST_F(CommandQueueTest, TheViewCountsTheSlicesRun) {
    Build(kModel2A);
    const int32_t before = owner.View().SliceCount();
    ASSERT_EQ(owner.RunSlices(3), 3);
    EXPECT_EQ(owner.View().SliceCount(), before + 3);
}

}  // namespace

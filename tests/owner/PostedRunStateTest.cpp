// The run state and the reset as commands: asked for from a second window
// thread while slices run, each runs on the emulation thread at a slice
// boundary, in the order asked, and the view hears of every change on the
// asking thread. The ThreadSanitizer build checks that nothing of it touches
// the machine while a slice runs.
#include <chrono>
#include <mutex>
#include <thread>

#include "OwnerFixture.h"
#include "platform/PreciseTimer.h"

namespace {

// Counts the view's run-state calls and the thread they came on.
class RunStateView : public FakeView {
public:
    std::vector<int> states;
    int offThread = 0;
    std::thread::id windowThread;
    void RunStateChanged(int paused, bool) override {
        if (std::this_thread::get_id() != windowThread) offThread++;
        states.push_back(paused);
    }
};

class PostedRunStateTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        owner.SetDebugger(nullptr);
        runView.windowThread = std::this_thread::get_id();
        owner.SetView(&runView);
        held.Attach(owner);
    }
    void TearDown() override {
        owner.Shutdown();
        owner.SetView(nullptr);
        OwnerTest::TearDown();
    }
    size_t RunAnswers() { return held.Run(); }
    bool SlicesRun() {
        const int32_t start = owner.GetSliceCount();
        for (int i = 0; i < 1000; ++i) {
            RunAnswers();
            if (owner.GetSliceCount() > start + 5) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    RunStateView runView;
    HeldAnswers held;
};

TEST_F(PostedRunStateTest, PauseResetAndRunFromASecondThreadWhileSlicesRun) {
    Build(kModel2A);  // all NOP
    owner.SetPause(0, 1);
    ASSERT_TRUE(SlicesRun());
    runView.states.clear();

    constexpr int kRounds = 200;
    // Written by the checks (emulation thread), read here after the last answer.
    int wrongReset = 0, ranWhilePaused = 0, offThread = 0;
    int checked = 0;
    std::thread window2([&] {
        // The view hears of the changes on the thread that asked for them.
        runView.windowThread = std::this_thread::get_id();
        for (int i = 0; i < kRounds; ++i) {
            owner.SetPause(1, i % 2);
            owner.ResetMachine(0);
            // Paused, nothing runs between the reset and this check.
            owner.Post([&] {
                if (!TPreciseTimer::OnTimerThread()) offThread++;
                if (Cpu().PC != 0) wrongReset++;
                if (owner.GetRunState() != 1) ranWhilePaused++;
                checked++;
            });
            owner.SetPause(0, i % 2);
            if (i % 5 == 0) std::this_thread::yield();
        }
    });
    window2.join();
    runView.windowThread = std::this_thread::get_id();
    bool done = false;
    owner.Post([] {}, [&done] { done = true; });
    for (int i = 0; i < 1000 && !done; ++i) {
        if (RunAnswers() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(checked, kRounds);
    EXPECT_EQ(wrongReset, 0);
    EXPECT_EQ(ranWhilePaused, 0);
    EXPECT_EQ(offThread, 0);
    // Every change reached the view, in order, on the thread that asked.
    ASSERT_EQ(runView.states.size(), static_cast<size_t>(2 * kRounds));
    for (int i = 0; i < 2 * kRounds; ++i) EXPECT_EQ(runView.states[i], i % 2 == 0 ? 1 : 0) << i;
    EXPECT_EQ(runView.offThread, 0);
    EXPECT_EQ(owner.GetRunState(), 0);
    ASSERT_TRUE(SlicesRun());
}

// The window's own pause and run: the change runs as a command and the call
// returns once it has, so that the window goes on from the new state.
TEST_F(PostedRunStateTest, TheWindowsPauseReturnsOnceTheCommandHasRun) {
    Build(kModel2A);
    owner.SetPause(0, 1);
    ASSERT_TRUE(SlicesRun());
    runView.states.clear();
    for (int i = 0; i < 20; ++i) {
        owner.SetPause(1, i % 2);
        EXPECT_EQ(owner.GetRunState(), 1);
        const int32_t slices = owner.GetSliceCount();
        owner.ResetMachine(0);
        EXPECT_EQ(Cpu().PC, 0);
        EXPECT_EQ(owner.GetSliceCount(), slices);
        owner.SetPause(0, i % 2);
        EXPECT_EQ(owner.GetRunState(), 0);
    }
    // Told at once, on this thread.
    ASSERT_EQ(runView.states.size(), 40u);
    EXPECT_EQ(runView.offThread, 0);
    // Closing: no command runs any more, the change is made here.
    OwnerClosing(owner) = 1;
    owner.SetPause(1, 1);
    EXPECT_EQ(owner.GetRunState(), 1);
    OwnerClosing(owner) = 0;
}

// Where the window links were called from, during a settings change.
class ThreadBrowser : public FakeBrowser {
public:
    int deviceOnTimer = 0, deviceElsewhere = 0, availableOffWindow = 0;
    std::thread::id windowThread;
    void SetTapeDevice(IifTape* t) override {
        (TPreciseTimer::OnTimerThread() ? deviceOnTimer : deviceElsewhere)++;
        FakeBrowser::SetTapeDevice(t);
    }
    void SetAvailable(bool a) override {
        if (std::this_thread::get_id() != windowThread) availableOffWindow++;
        FakeBrowser::SetAvailable(a);
    }
};

class ModelView : public RunStateView {
public:
    std::vector<int> shown;
    int modelOffThread = 0;
    void ShowModel(int model) override {
        if (std::this_thread::get_id() != windowThread) modelOffThread++;
        shown.push_back(model);
    }
};

// The window's settings change: the rebuild runs on the emulation thread
// (the tape interface is handed to the browser there, so no tape event of
// the new machine goes unanswered), the call returns once it has, and what
// it told the windows reaches them on this thread afterwards.
TEST_F(PostedRunStateTest, TheWindowsSettingsChangeRunsAsACommandAndTellsTheWindowHere) {
    ThreadBrowser threadBrowser;
    threadBrowser.windowThread = std::this_thread::get_id();
    ModelView modelView;
    modelView.windowThread = std::this_thread::get_id();
    owner.SetTapeBrowser(&threadBrowser);
    owner.SetView(&modelView);
    Build(kModel2A);
    owner.SetPause(0, 1);
    ASSERT_TRUE(SlicesRun());
    threadBrowser.deviceOnTimer = threadBrowser.deviceElsewhere = 0;
    modelView.shown.clear();

    SelectModel(kModel2);
    owner.ApplySettingsAsCommand(ReadMachineSettings(ConfigRoot));
    EXPECT_EQ(owner.GetModel(), kModel2);
    EXPECT_EQ(modelView.shown, std::vector<int>{kModel2});
    EXPECT_EQ(modelView.modelOffThread, 0);
    EXPECT_EQ(threadBrowser.availableOffWindow, 0);
    EXPECT_GE(threadBrowser.deviceOnTimer, 1);
    EXPECT_EQ(threadBrowser.deviceElsewhere, 0);
    EXPECT_EQ(threadBrowser.device, OwnerParts(owner).tape.get());
    // The new model has no monitor ROM in this document: held, told here.
    EXPECT_EQ(owner.GetRunState(), 1);
    EXPECT_EQ(modelView.offThread, 0);

    // Closing: no command runs any more, the change is made here.
    OwnerClosing(owner) = 1;
    SelectModel(kModel2A);
    owner.ApplySettingsAsCommand(ReadMachineSettings(ConfigRoot));
    EXPECT_EQ(owner.GetModel(), kModel2A);
    EXPECT_GE(threadBrowser.deviceElsewhere, 1);
    OwnerClosing(owner) = 0;
    owner.SetTapeBrowser(nullptr);
    owner.SetView(&runView);
}

}  // namespace

// The debugger's hold on a running machine: a slice that stops for the
// debugger holds the CPU and answers on the window's thread, which opens the
// debugger; run and step over are posted commands that let the CPU run again.
// The ThreadSanitizer build runs these with the timer thread.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "OwnerFixture.h"
#include "tools/debugger/RunControl.h"

namespace {

// Our program at 4000h: a count down, then a call in a loop.
const std::vector<uint8_t> kProgram = {
    0x31, 0x00, 0x70,  // 4000 LXI SP,7000h
    0x06, 0x20,        // 4003 MVI B,20h
    0x05,              // 4005 DCR B
    0xC2, 0x05, 0x40,  // 4006 JNZ 4005h
    0xCD, 0x20, 0x40,  // 4009 CALL 4020h   the loop's breakpoint
    0x13,              // 400C INX D
    0xC3, 0x09, 0x40,  // 400D JMP 4009h
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x23,              // 4020 INX H
    0x23,              // 4021 INX H
    0xC9,              // 4022 RET
};
constexpr uint16_t kLoopCall = 0x4009;
constexpr uint16_t kAfterCall = 0x400C;

class DebuggerStopTest : public OwnerTest {
protected:
    void SetUp() override {
        OwnerTest::SetUp();
        owner.SetDebugger(&run);
        owner.SetAnswerPoster([this](CommandQueue::Work answer) {
            std::lock_guard<std::mutex> lock(answersMutex);
            answers.push_back(std::move(answer));
        });
        // What the main window does with a stop's answer.
        run.onStopRequest = [this] {
            if (std::this_thread::get_id() != testThread) offThread++;
            owner.SetPause(1, 0);
            run.EnterStopped();
            // Stopped: no slice runs, so the window reads the registers.
            seen.push_back({Cpu().PC, Cpu().GetDE(), Cpu().GetHL(), Cpu().SP});
            opened.fetch_add(1);
        };
    }
    void TearDown() override {
        owner.Shutdown();
        answers.clear();
        OwnerTest::TearDown();
    }
    void Program() {
        Build(kModel2A);
        Mem().EndBootMapping();
        Poke(0x4000, kProgram);
        Cpu().PC = 0x4000;
        run.AttachMachine(OwnerParts(owner).cpu.get(), OwnerParts(owner).memory.get(), kModel2A);
    }
    // Runs the answers that have come, here (the window's thread).
    void RunAnswers() {
        std::vector<CommandQueue::Work> taken;
        {
            std::lock_guard<std::mutex> lock(answersMutex);
            taken.swap(answers);
        }
        for (CommandQueue::Work& a : taken) a();
    }
    // Runs answers until the debugger was opened count times (at most 10 s).
    bool RunAnswersUntilOpened(int count) {
        for (int i = 0; i < 10000 && opened.load() < count; ++i) {
            RunAnswers();
            if (opened.load() < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return opened.load() >= count;
    }

    struct Seen {
        uint16_t pc, de, hl, sp;
    };
    dbg::RunControl run{owner.Debugger()};
    std::mutex answersMutex;
    std::vector<CommandQueue::Work> answers;
    const std::thread::id testThread = std::this_thread::get_id();
    std::atomic<int> opened{0};
    int offThread = 0;
    std::vector<Seen> seen;
};

TEST_F(DebuggerStopTest, ABreakpointInARunningMachineOpensTheDebuggerThroughTheAnswer) {
    Program();
    run.SetBp(1, 0x4009, true);
    owner.SetPause(0, 1);
    ASSERT_TRUE(RunAnswersUntilOpened(1));
    EXPECT_EQ(offThread, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].pc, kLoopCall);  // stopped before the instruction
    EXPECT_TRUE(owner.StoppedInDebugger());
    EXPECT_EQ(owner.GetRunState(), 1);
    // The CPU holds: no slice runs while stopped, whatever the run state.
    const int32_t slices = owner.GetSliceCount();
    owner.SetPause(0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(owner.GetSliceCount(), slices);
    owner.SetPause(1, 0);
    owner.RunAsCommand([&] {
        EXPECT_EQ(Cpu().PC, kLoopCall);
        EXPECT_EQ(Cpu().B, 0);
    });
}

// From a machine paused in the debugger, a run command's result decides:
// Running, StepOver and StepOut end the hold and run the machine again,
// Stopped keeps both.
TEST_F(DebuggerStopTest, ARunCommandEndsTheHoldOrKeepsIt) {
    Build(kModel2A);  // all NOP: never stops by itself
    run.AttachMachine(OwnerParts(owner).cpu.get(), OwnerParts(owner).memory.get(), kModel2A);
    struct Case {
        DebuggerState how;
        int runState;
    };
    const Case cases[] = {{DebuggerState::Running, 0},
                          {DebuggerState::StepOver, 0},
                          {DebuggerState::StepOut, 0},
                          {DebuggerState::Stopped, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        owner.StopInDebugger();
        ASSERT_TRUE(owner.StoppedInDebugger());
        ASSERT_EQ(owner.GetRunState(), 1);
        bool answered = false;
        owner.PostDebuggerRun([&c] { return c.how; }, [&answered] { answered = true; });
        for (int i = 0; i < 10000 && !answered; ++i) {
            RunAnswers();
            if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(answered);
        EXPECT_EQ(owner.GetDebuggerState(), c.how);
        EXPECT_EQ(owner.GetRunState(), c.runState);
    }
    EXPECT_EQ(opened.load(), 0);
}

// A second thread posts step over and run in turn while slices run; each
// stop's answer opens the debugger here, where the machine stands where the
// command left it.
TEST_F(DebuggerStopTest, StepOverAndRunPostedFromASecondThreadWhileSlicesRun) {
    Program();
    run.SetBp(1, kLoopCall, true);
    owner.SetPause(0, 1);
    constexpr int kRounds = 40;
    std::atomic<bool> failed{false};
    std::thread poster([&] {
        auto waitFor = [&](int count) {
            for (int i = 0; i < 10000 && opened.load() < count; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (opened.load() < count) failed = true;
            return !failed;
        };
        for (int i = 0; i < kRounds; ++i) {
            if (!waitFor(2 * i + 1)) return;  // at the call's breakpoint
            run.PostRun([this] { return run.StepOver(); });
            if (!waitFor(2 * i + 2)) return;  // after the call
            run.PostRun([this] { return run.Run(); });
        }
    });
    const bool all = RunAnswersUntilOpened(2 * kRounds + 1);
    poster.join();
    ASSERT_FALSE(failed.load());
    ASSERT_TRUE(all);
    EXPECT_EQ(offThread, 0);
    ASSERT_EQ(seen.size(), static_cast<size_t>(2 * kRounds + 1));
    // The first stop: the breakpoint, before any call.
    EXPECT_EQ(seen[0].pc, kLoopCall);
    const uint16_t de = seen[0].de, hl = seen[0].hl;
    for (int i = 0; i < kRounds; ++i) {
        SCOPED_TRACE(i);
        const Seen& over = seen[2 * i + 1];
        const Seen& back = seen[2 * i + 2];
        // Step over: the whole routine (two INX H) and back at the caller's level.
        EXPECT_EQ(over.pc, kAfterCall);
        EXPECT_EQ(over.sp, 0x7000);
        EXPECT_EQ(over.hl, static_cast<uint16_t>(hl + 2 * (i + 1)));
        EXPECT_EQ(over.de, static_cast<uint16_t>(de + i));
        // Run: once round the loop to the breakpoint again.
        EXPECT_EQ(back.pc, kLoopCall);
        EXPECT_EQ(back.de, static_cast<uint16_t>(de + i + 1));
    }
    EXPECT_TRUE(owner.StoppedInDebugger());
}

}  // namespace

#pragma once
// Commands from the windows to the running machine. Any thread posts; the
// emulation thread runs them, in the order posted, at a slice boundary
// (before the next slice, or on its own wake-up while the CPU is paused).
// A command's answer goes back to the windows through the answer poster.
// A caller that waits for its command waits on the command's completion,
// which ends once: when the work has run, or when the command is dropped.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CommandQueue {
public:
    using Work = std::function<void()>;
    // Hands an answer to the thread that shows it (the shell posts it to the
    // user-interface thread); without one the answer runs where the command ran.
    using AnswerPoster = std::function<void(Work answer)>;

    // How a command that its caller waits for ended. Shared by the caller and
    // whoever runs or drops the command, so neither reaches the other's stack.
    class Completion {
    public:
        // Until the command has ended; true when its work ran.
        bool Wait();
        // Ends it (the first call counts) and wakes the caller.
        void End(bool ran);

    private:
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool ranWork = false;
    };

    CommandQueue() = default;
    // Drops what is still queued.
    ~CommandQueue() { Drop(); }
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Queues work, its answer (may be empty) and the completion its caller
    // waits on (may be null). Returns at once: false when the queue is closed
    // (nothing queued; the completion has ended as not run).
    bool Post(Work work, Work answer, std::shared_ptr<Completion> completion = {});
    // Runs every command queued by now and passes each answer on. Emulation
    // thread; a call from inside a command (or while another thread runs
    // them) does nothing: the run under way takes the rest.
    void RunPending();
    // True on the thread that is running the commands, inside one of them.
    bool RunningHere() const { return runner.load(std::memory_order_acquire) == std::this_thread::get_id(); }
    // Hands an answer that no command came with (the machine's own news,
    // such as a stop in the debugger) to the poster; without one it runs here.
    void Answer(Work answer);
    // Something waits; cheap enough for every slice.
    bool Waiting() const { return waiting.load(std::memory_order_acquire); }
    // Forgets queued commands without running them or their answers; each
    // waiting caller wakes with "not run".
    void Drop();
    // Drop, and every later post is refused (closing).
    void Close();

    void SetAnswerPoster(AnswerPoster poster);

private:
    // A queued command. One destroyed before its work ran (dropped, refused)
    // ends its completion as not run.
    struct Command {
        Work work;
        Work answer;
        std::shared_ptr<Completion> completion;
        Command(Work w, Work a, std::shared_ptr<Completion> c)
            : work(std::move(w)), answer(std::move(a)), completion(std::move(c)) {}
        Command(Command&&) noexcept = default;
        Command& operator=(Command&&) = delete;
        ~Command() {
            if (completion) completion->End(false);
        }
    };

    void Forget(bool close);

    std::mutex mutex;
    std::vector<Command> queued;
    bool closed = false;
    AnswerPoster poster;
    std::atomic<bool> waiting{false};
    // The thread inside RunPending (none: no run under way).
    std::atomic<std::thread::id> runner{};
};

/*
 * Keeps a mutex-guarded list of posted commands that RunPending takes as a whole and runs in
 * order, ending each waiter's completion and passing each answer to the poster or running it in
 * place. A command's destructor ends its completion as not run, so a refused post, a dropped list
 * or a run left early all wake their waiters. The poster and the answers are called outside the
 * lock.
 */
#include "machine/owner/CommandQueue.h"

#include <utility>

bool CommandQueue::Completion::Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers an End that came before Wait and spurious wake-ups.
    ended.wait(lock, [this] { return done; });
    return ranWork;
}

void CommandQueue::Completion::End(bool ran) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only the first End counts; later ones leave the result alone.
    if (done) return;
    done = true;
    ranWork = ran;
    ended.notify_all();
}

bool CommandQueue::Post(Work work, Work answer, std::shared_ptr<Completion> completion) {
    // A refused command ends its completion here, outside the lock.
    Command command(std::move(work), std::move(answer), std::move(completion));
    std::lock_guard<std::mutex> lock(mutex);
    if (closed) return false;
    queued.push_back(std::move(command));
    waiting.store(true, std::memory_order_release);
    return true;
}

void CommandQueue::RunPending() {
    std::thread::id none;
    // Only one thread runs at a time; a second caller, or a nested call from inside a command,
    // sees the runner set and returns.
    if (!runner.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel)) return;
    struct Leave {
        std::atomic<std::thread::id>& runner;
        // Clears the runner on every way out, also when a command throws.
        ~Leave() { runner.store(std::thread::id(), std::memory_order_release); }
    } leave{runner};
    // A local list: a post from inside a command goes to the next run.
    std::vector<Command> taken;
    AnswerPoster post;
    {
        std::lock_guard<std::mutex> lock(mutex);
        taken.swap(queued);
        waiting.store(false, std::memory_order_release);
        // The poster is copied so it is called without the lock; a change during the run applies
        // to the next one.
        post = poster;
    }
    for (Command& c : taken) {
        if (c.work) c.work();
        // The completion ends before the answer runs and is nulled, so the command's destructor
        // does not end it again.
        if (c.completion) std::exchange(c.completion, nullptr)->End(true);
        if (!c.answer) continue;
        if (post)
            post(std::move(c.answer));
        else
            c.answer();
    }
}

void CommandQueue::Answer(Work answer) {
    AnswerPoster post;
    {
        std::lock_guard<std::mutex> lock(mutex);
        post = poster;
    }
    if (post)
        post(std::move(answer));
    else
        answer();
}

void CommandQueue::Drop() { Forget(false); }

void CommandQueue::Close() { Forget(true); }

void CommandQueue::Forget(bool close) {
    std::vector<Command> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (close) closed = true;
        dropped.swap(queued);
        waiting.store(false, std::memory_order_release);
    }
    // Destroyed here, outside the lock: each waiting caller wakes with "not run".
}

void CommandQueue::SetAnswerPoster(AnswerPoster p) {
    std::lock_guard<std::mutex> lock(mutex);
    poster = std::move(p);
}

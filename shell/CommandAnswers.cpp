/*
 * Answers from any thread queue under the mutex. Only a Post that finds the queue empty schedules
 * Run, which takes the whole queue at once.
 */
#include "shell/CommandAnswers.h"

#include <utility>

void CommandAnswers::Post(std::function<void()> answer) {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        first = waiting.empty();
        waiting.push_back(std::move(answer));
    }
    if (first) QMetaObject::invokeMethod(this, "Run", Qt::QueuedConnection);
}

void CommandAnswers::Run() {
    std::vector<std::function<void()>> taken;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The swap lets the answers run unlocked; one that posts again finds the queue empty and
        // schedules a new Run.
        taken.swap(waiting);
    }
    for (std::function<void()>& answer : taken) answer();
}

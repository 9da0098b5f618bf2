#pragma once
// The answers of the machine's commands on their way to the window thread
// (the owner's answer poster): handed over from any thread, run on the
// window thread in the order they came. Through our own lock and a call by
// name, like the view's notifications: no functor crosses the threads
// through Qt's queue.
#include <QObject>

#include <functional>
#include <mutex>
#include <vector>

class CommandAnswers : public QObject {
    Q_OBJECT
public:
    explicit CommandAnswers(QObject* parent) : QObject(parent) {}

    // Any thread.
    void Post(std::function<void()> answer);
    // The answers that have come (window thread).
    Q_INVOKABLE void Run();

private:
    std::mutex mutex;
    std::vector<std::function<void()>> waiting;
};

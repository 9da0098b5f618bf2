#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop session's logout, Ctrl+C, a closed
// terminal) reach the window thread as a call of `quit`, so the program ends
// through its ordinary close: configuration written, the machine's files
// closed, exit code 0. The handler only writes the signal's number into a
// socket pair; a QSocketNotifier reads it on the thread that made the object.
// The signals' former handlers come back when the object goes.
#include <QObject>

#include <csignal>
#include <functional>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT
public:
    // One object at a time; false (and nothing installed) when the socket
    // pair or a handler cannot be set up.
    explicit QuitSignals(std::function<void(int signal)> quit, QObject* parent = nullptr);
    ~QuitSignals() override;
    bool Installed() const { return installed; }

private:
    void Read();

    std::function<void(int)> quit;
    QSocketNotifier* notifier = nullptr;
    bool installed = false;
    struct sigaction previous[3] = {};
};

/*
 * SIGTERM, SIGINT and SIGHUP become one call of the quit callback, made later from the event loop.
 * The constructor creates a non-blocking socket pair, watches its read end with a notifier, and
 * installs OnSignal for all three signals. OnSignal only writes the signal's number into the pair.
 * Read empties the socket and calls quit with the last number it read. The destructor restores the
 * former handlers and clears the descriptors, so a later object can install them again.
 */
#include "shell/QuitSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
// These are at file scope because a signal handler cannot reach the object; readEnd >= 0 means an
// object is already installed.
int writeEnd = -1;  // read by the handler only
int readEnd = -1;

void OnSignal(int signal) {
    // write may change errno, and the interrupted code must see its own value again.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full socket already holds a request to quit: the byte may go.
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> quit_, QObject* parent) : QObject(parent), quit(std::move(quit_)) {
    // A second object made while one is installed returns with installed still false and leaves
    // the first one untouched.
    if (readEnd >= 0) return;
    int fds[2];
    // SOCK_NONBLOCK means the handler never blocks. It also ends Read's loop when the socket is
    // empty, because read then fails instead of waiting.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return;
    readEnd = fds[0];
    writeEnd = fds[1];
    notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::Read);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &action, &previous[i]);
    installed = true;
}

QuitSignals::~QuitSignals() {
    if (!installed) return;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
    delete notifier;
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = writeEnd = -1;
}

void QuitSignals::Read() {
    unsigned char byte = 0;
    int last = 0;
    ssize_t n;
    // Several signals in a row ask once.
    while ((n = ::read(readEnd, &byte, 1)) == 1) last = byte;
    // The signal numbers are never 0, so a last of 0 means no byte was read.
    if (last != 0 && quit) quit(last);
}

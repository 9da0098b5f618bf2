// A race planted on purpose: a plain thread and a timer slot of the Qt event
// loop write one global without any ordering. ThreadSanitizer must report it
// under the project's suppressions; a suppression that hides it would hide a
// real race between the timer thread and the windows too.
// With --after-child the program first starts a child process, as the window
// tests start xdotool, while another thread runs: the race after it must be
// reported as well.
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <cstring>
#include <future>
#include <thread>

namespace {
int shared = 0;

// Starts this program once more (it ends at once) while a second thread runs.
bool RunChild(const QString& self) {
    std::promise<void> done;
    std::thread waiting([ended = done.get_future()] { ended.wait(); });
    QProcess child;
    child.start(self, {QStringLiteral("--exit")});
    const bool ran = child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit &&
                     child.exitCode() == 0;
    done.set_value();
    waiting.join();
    return ran;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--exit") == 0) return 0;
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--after-child") == 0 && !RunChild(QCoreApplication::applicationFilePath()))
        return 2;
    std::thread worker([] { shared = 1; });
    QTimer::singleShot(0, &app, [&app] {
        shared = 2;
        app.quit();
    });
    const int result = app.exec();
    worker.join();
    return result + (shared == 0 ? 1 : 0);
}

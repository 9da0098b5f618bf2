#pragma once
// A window manager (openbox) in the test's own X server, for the window tests
// that must behave the same with and without one.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QWidget>
#include <QtTest>

#include <csignal>

#include "tests/qt/XWindowFocus.h"
#include "ui/WindowPlacement.h"

class TestWindowManager {
public:
    ~TestWindowManager() { Stop(); }

    // The program, or empty when it is not installed.
    static QString Program() { return QStandardPaths::findExecutable("openbox"); }
    static bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

    // A manager that has ended since the events were last handled is seen
    // at once.
    bool Running() {
        if (process.state() == QProcess::Running) process.waitForFinished(0);
        return process.state() == QProcess::Running;
    }

    // Starts it and waits until it frames a window; one that ended on its
    // own since it was started is started again.
    bool Start() {
        if (Running()) return true;
        if (started) Ended();
        started = true;
        const QString program = Program();
        if (program.isEmpty()) return false;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {"--sm-disable"});
        if (!process.waitForStarted(XWindowFocus::kCeilingMs)) return false;
        // A window shown before the manager runs may stay unframed: a new
        // probe for every try.
        QElapsedTimer clock;
        clock.start();
        while (!clock.hasExpired(XWindowFocus::kCeilingMs)) {
            QWidget probe;
            probe.resize(40, 40);
            probe.show();
            if (QTest::qWaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 250)) return true;
        }
        return false;
    }

    // Stops or lets go on the manager (SIGSTOP, SIGCONT): one slow to answer.
    // False when it is not running, saying how it ended.
    bool Freeze(bool frozen) {
        if (!Running()) {
            if (started) Ended();
            return false;
        }
        return ::kill(pid_t(process.processId()), frozen ? SIGSTOP : SIGCONT) == 0;
    }

    void Stop() {
        started = false;
        if (process.state() == QProcess::NotRunning) return;
        Freeze(false);  // a stopped one would not end
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    }

    // Waits until the window's frame is known (at once without a manager).
    bool Framed(QWidget* window) {
        if (!Running()) return true;
        return QTest::qWaitFor([&] { return LearnFrame(window); }, XWindowFocus::kCeilingMs);
    }

private:
    // Says how a manager that was not stopped here ended.
    void Ended() {
        qWarning("openbox has %s, exit code %d (%s)", process.exitStatus() == QProcess::CrashExit ? "crashed" : "ended",
                 process.exitCode(), qPrintable(process.errorString()));
    }

    QProcess process;
    bool started = false;  // and not stopped here since
};

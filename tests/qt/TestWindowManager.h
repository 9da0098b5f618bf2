#pragma once
// A window manager (openbox) in the test's own X server, for the window tests
// that must behave the same with and without one.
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

    bool Running() const { return process.state() == QProcess::Running; }

    // Starts it and waits until it frames a window.
    bool Start() {
        if (Running()) return true;
        const QString program = Program();
        if (program.isEmpty()) return false;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {"--sm-disable"});
        if (!process.waitForStarted(XWindowFocus::kCeilingMs)) return false;
        // A window shown before the manager runs may stay unframed: a new
        // probe for every try.
        for (int attempt = 0; attempt < 40; ++attempt) {
            QWidget probe;
            probe.resize(40, 40);
            probe.show();
            if (QTest::qWaitFor([&] { return probe.frameGeometry() != probe.geometry(); }, 250)) return true;
        }
        return false;
    }

    // Stops or lets go on the manager (SIGSTOP, SIGCONT): one slow to answer.
    bool Freeze(bool frozen) {
        return Running() && ::kill(pid_t(process.processId()), frozen ? SIGSTOP : SIGCONT) == 0;
    }

    void Stop() {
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
    QProcess process;
};

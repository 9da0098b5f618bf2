#pragma once
// A main window started on a temporary program folder, with its boxes and
// dialogs going to a fake prompt service, for the window tests.
//
//   Start()            a new folder and a window on it; prompts then holds
//                      only what came after the start.
//   Make(edit) Open()  the two steps apart: files can be put into the
//                      folder between them, Open can run again on the same
//                      folder, and prompts keeps what the start showed.
//   Stop()             closes the window and removes the folder (cleanup).
//
// The steps check with QVERIFY inside: a test looks at
// QTest::currentTestFailed() after them where it goes on.
#include <QtTest>

#include <functional>
#include <memory>

#include "shell/FormMain.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/TestProgramDir.h"

struct MainWindowFixture {
    std::unique_ptr<TestProgramDir> prog;
    FakePrompts prompts;  // what the window showed, and the answers it gets
    std::unique_ptr<TFormMain> form;

    // withoutRom: the models that edit gives no monitor ROM have none (the
    // first-start panel shows); edit changes the configuration's text.
    void Start(bool withoutRom = false, const std::function<void(QString&)>& edit = {}) {
        Make(edit, withoutRom);
        if (QTest::currentTestFailed()) return;
        Open();
        prompts.Clear();
    }
    // A new program folder from the built configuration, its text changed by
    // edit (which may also write files into prog). A window still open is
    // closed first.
    void Make(const std::function<void(QString&)>& edit = {}, bool withoutRom = false) {
        form.reset();
        prog = std::make_unique<TestProgramDir>();
        QVERIFY(prog->Make(edit, false, withoutRom));
    }
    // A new window on prog, shown, after the one open before is closed. The
    // records of prompts are cleared first (its answers stay); beforeShow
    // acts on the window made but not yet shown.
    void Open(const std::function<void(TFormMain&)>& beforeShow = {}) {
        QVERIFY(prog);
        form.reset();
        TFormMain::SetProgramDirOverride(prog->Path().toStdString());
        prompts.Clear();
        form = std::make_unique<TFormMain>(prompts);
        QCOMPARE(ApplicationTag, 0);
        if (beforeShow) beforeShow(*form);
        form->show();
        QVERIFY(!form->FirstShowPending());
    }
    // Titles of the information and the error boxes.
    QStringList Infos() const { return prompts.Infos(); }
    QStringList Errors() const { return prompts.Errors(); }
    void Stop() {
        form.reset();
        prog.reset();
        TFormMain::SetProgramDirOverride("");
        prompts = FakePrompts();
    }
    // Runs body once the window is visible (a modal exec runs its own loop).
    static void WhenShown(QWidget* window, std::function<void()> body) {
        auto* timer = new QTimer(window);
        QObject::connect(timer, &QTimer::timeout, window, [window, timer, body] {
            if (!window->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            body();
        });
        timer->start(5);
    }
};

// The main window's side of the machine owner's notifications.
#include <QLabel>

#include "common/Config.h"
#include "shell/FirstStartPanel.h"
#include "shell/FormMain.h"
#include "shell/ScreenView.h"
#include "shell/StatusPictures.h"
#include "tools/debugger/window/FormDebugger.h"

// Calls from the timer thread are posted to the user-interface thread as
// calls by name, whose queued events Qt makes and frees itself (no functor
// of ours crosses the threads).
class TFormMain::View final : public OwnerView {
public:
    explicit View(TFormMain* f) : form(f) {}

    void RepaintScreen() override { form->screenView->PostFrame(); }
    void ShowCpuUsage(const std::string& text) override {
        const QString t = QString::fromStdString(text);
        QMetaObject::invokeMethod(form->labelCpuUsage, "setText", Qt::QueuedConnection, Q_ARG(QString, t));
    }
    void Relayout() override { QMetaObject::invokeMethod(form, "UpdateWindowLayout", Qt::QueuedConnection); }
    void RunStateChanged(int paused, bool alsoRefreshTimers) override {
        form->RunStateChanged(paused, alsoRefreshTimers);
    }
    void ShowModel(int model) override {
        form->SetImageIndex(form->imageModel, model);
        form->imageModel->setPixmap(StatusPictures::ModelPicture(model));
        form->imageModel->setToolTip(QString::fromLatin1(MachineOwner::ModelName(model)));
        form->ShowTapeBrowserAvailable();
        form->DebuggerMachineRebuilt();
        form->firstStart->FollowLater();  // a build may bring or lose the monitor ROM
    }
    void ShowMute(bool mute) override { form->ShowMute(mute); }
    void SetLed(int index, bool on) override { form->SetLed(1 << index, on); }
    void ShowDiskIcon(int image) override { form->ShowImage(form->imageDisk, StatusPictures::DiskTape, image); }
    void ShowTapeIcon(int image) override { form->ShowImage(form->imageTape, StatusPictures::DiskTape, image); }
    void ShowDebuggerHints(bool show) override {
        if (form->formDebugger) form->formDebugger->ShowHints(show);
    }
    void ControlsChanged() override { QMetaObject::invokeMethod(form, "WakeControls", Qt::QueuedConnection); }
    // The document keeps what the machine has; written by the one writer.
    void SettingsChanged(const MachineSettings& now) override {
        if (ConfigRoot) WriteMachineSettings(ConfigRoot, now);
    }

private:
    TFormMain* form;
};

TFormMain::View* TFormMain::NewView(TFormMain* form) { return new View(form); }

void TFormMain::ViewDeleter::operator()(View* v) const { delete v; }

OwnerView& TFormMain::ViewLink() { return *view; }

#include "shell/FormMainView.h"

#include <QLabel>

#include "common/Config.h"
#include "shell/FirstStartPanel.h"
#include "shell/ScreenView.h"
#include "shell/StatusPictures.h"
#include "tools/debugger/window/FormDebugger.h"

void TFormMain::View::RepaintScreen() { form->screenView->PostFrame(); }

void TFormMain::View::ShowCpuUsage(const std::string& text) {
    const QString t = QString::fromStdString(text);
    QMetaObject::invokeMethod(form->labelCpuUsage, "setText", Qt::QueuedConnection, Q_ARG(QString, t));
}

void TFormMain::View::Relayout() { QMetaObject::invokeMethod(form, "UpdateWindowLayout", Qt::QueuedConnection); }

void TFormMain::View::RunStateChanged(int paused, bool alsoRefreshTimers) {
    form->RunStateChanged(paused, alsoRefreshTimers);
}

void TFormMain::View::ShowModel(int model) {
    form->SetImageIndex(form->imageModel, model);
    form->imageModel->setPixmap(StatusPictures::ModelPicture(model));
    form->imageModel->setToolTip(QString::fromLatin1(MachineOwner::ModelName(model)));
    form->ShowTapeBrowserAvailable();
    form->DebuggerMachineRebuilt();
    form->firstStart->FollowLater();  // a build may bring or lose the monitor ROM
}

void TFormMain::View::ShowMute(bool mute) { form->ShowMute(mute); }

void TFormMain::View::SetLed(int index, bool on) { form->SetLed(1 << index, on); }

void TFormMain::View::ShowDiskIcon(int image) { form->ShowImage(form->imageDisk, StatusPictures::DiskTape, image); }

void TFormMain::View::ShowTapeIcon(int image) { form->ShowImage(form->imageTape, StatusPictures::DiskTape, image); }

void TFormMain::View::ShowDebuggerHints(bool show) {
    if (form->formDebugger) form->formDebugger->ShowHints(show);
}

void TFormMain::View::ControlsChanged() { QMetaObject::invokeMethod(form, "WakeControls", Qt::QueuedConnection); }

void TFormMain::View::SettingsChanged(const MachineSettings& now) {
    if (ConfigRoot) WriteMachineSettings(ConfigRoot, now);
}

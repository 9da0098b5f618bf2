// The main window's side of the settings dialog: opening it from the menu
// items and the toolbar button, the program start that applies the stored
// settings with every change code, and the dialog's position at exit.
#include <QAction>
#include <QApplication>
#include <QScreen>

#include "common/Config.h"
#include "common/Files.h"
#include "common/Lang.h"
#include "common/Startup.h"
#include "machine/sound/SoundDevices.h"
#include "machine/storage/SdCard.h"
#include "platform/ParPort.h"
#include "shell/peripherals/FormJoy.h"
#include "shell/FirstStartPanel.h"
#include "shell/FormMain.h"
#include "shell/settings/FormSettings.h"
#include "shell/settings/logic/Pages.h"
#include "shell/settings/logic/StartSettings.h"
#include "ui/Prompts.h"
#include "ui/WindowPlacement.h"

void TFormMain::CreateSettingsWindow() {
    formSettings = std::make_unique<TFormSettings>(this);
    formSettings->SetPrompts(*prompts);
    formSettings->setWindowFlag(Qt::Dialog);
    formSettings->SetParallelPortHeld([this] { return owner->Window().HoldsParallelPort(); });
}

void TFormMain::MiSettingsClick(QAction* sender) {
    MachineOwner::PauseHold hold(*owner, 1, MachineOwner::PauseHold::IfWasRunning);
    formSettings->LoadPagesOnce();
    // Over the main window where it is now.
    settingsPlaced = true;
    settingsPlace.Open(formSettings.get(), ConfigSection("Options"));
    if (sender && sender->data().isValid() && sender->data().toInt() >= 0)
        formSettings->SelectPage(sender->data().toInt());
    formSettings->TreeItemsClick();
    const int result = prompts->Exec(*formSettings);
    settingsPlace.Closed(formSettings.get());
    if (result == QDialog::Accepted) {
        // The value OK wrote, as the document now reads with the host's
        // controllers (the joystick rows, written with their own controllers'
        // instances, and the packages, stored when saved), and the dialog's picks.
        ApplyChangedDocument(DocumentSettings(), formSettings->Written().forced);
    } else if (formJoy) {
        formJoy->LoadSettings();
    }
    // The General page may have loaded another language.
    firstStart->FollowLater();
}

void TFormMain::ApplyChangedDocument(const MachineSettings& now, ForcedChanges forced) {
    if (!xmlDoc.Save()) prompts->ErrorKey(this, "FormMain", "err.SaveConfig");
    const bool reset = ApplySettings(now, forced).reset;
    // A drive image that would not mount left the document: the storage
    // pages show that, since the next opening may not load them.
    formSettings->TabStoragesShow();
    if (reset) ResetMachine(1);
}

void TFormMain::RunStartSettings() {
    // The stored settings as the dialog's pages show them, back into the
    // document, then every change code; the pages load when first shown.
    StartHost host;
    host.soundDevice = &ChosenSoundDevice;
    host.parallelPortOpens = [](int number) {
        const int handle = LptOpen(number);
        if (handle < 0) return false;
        LptClose(handle);
        return true;
    };
    host.connectorTaken = [this](const std::string& name, const std::string& deviceKey) {
        return formSettings->AskConnectorTaken(name, deviceKey);
    };
    const StartSettingsResult start = StartSettings(ConfigRoot, JoyDevices.get(), host);
    if (start.parallelPortMissing)
        prompts->Warning(this, QString::fromStdString(LangText("FormSettings", "err.CheckOnLpt.Title")),
                         QString::fromStdString(LangTextArg("FormSettings", "err.CheckOnLpt.Message",
                                                            std::to_string(int(start.value.printer.lptBase)))));
    WriteMachineSettings(ConfigRoot, start.value);
    // Every group, as the machine has none yet.
    ApplySettings(DocumentSettings(), {.all = true});

    // The dialog is placed when it first opens, once the main window is in place.
    formSettings->SelectPage(ReadAttrInt(ConfigSection("Options"), "page", 0));
}

void TFormMain::ReportDeviceFailures() {
    for (const MachineParts::MountFailure& f : owner->TakePmd32MountFailures()) {
        const std::string letter(1, char('A' + f.drive));
        std::string text = LangTextArgs("FormMain", "err.MountP32.Message", letter, f.path);
        if (f.problem != FileProblem::None) {
            // Not tried: the file is not there or is no file.
            text += '\n';
            text += LangFileProblem(f.problem, f.error);
            const std::string kept = LangText("FormMain", "text.MountP32.Kept");
            if (!kept.empty()) {
                text += '\n';
                text += kept;
            }
            prompts->Warning(this, FormText("err.MountP32.Title"), QString::fromStdString(text));
            continue;
        }
        const bool cfg = f.result == kPmdCfgMissing || f.result == kPmdCfgMalformed || f.result == kPmdCfgNoLine;
        const std::string reason = LangText("FormMain", cfg ? (f.result == kPmdCfgMissing    ? "text.MountP32.CfgMissing"
                                                               : f.result == kPmdCfgMalformed ? "text.MountP32.CfgMalformed"
                                                                                             : "text.MountP32.CfgNoLine")
                                                            : "text.MountP32.NotOpened");
        if (!reason.empty()) text += "\n" + reason;
        prompts->Warning(this, FormText("err.MountP32.Title"), QString::fromStdString(text));
    }
    const int sound = owner->TakeSoundOpenFailure();
    if (sound >= 0) {
        std::string device = std::to_string(sound);
        const std::string name = SoundDeviceName(sound);
        if (!name.empty()) device += " (" + name + ")";
        prompts->Warning(this, FormText("err.OpenSound.Title"),
                         QString::fromStdString(LangTextArg("FormMain", "err.OpenSound.Message", device)));
    }
}

void TFormMain::StoreSettingsWindow() {
    if (!formSettings) return;
    pugi::xml_node options = ConfigSection("Options");
    // A dialog not opened in this run keeps the position it had.
    if (settingsPlaced) {
        WriteAttrInt(options, "x", formSettings->x());
        WriteAttrInt(options, "y", formSettings->y());
    }
    WriteAttrInt(options, "page", formSettings->ActivePage());
}

void TFormMain::ShowSettingsMute(bool mute) {
    if (formSettings) formSettings->SetMute(mute);
}

#include "shell/romfolder/RomFolderAssistant.h"

#include <QComboBox>
#include <QFileInfo>

#include <vector>

#include "common/Config.h"
#include "common/ConfigDocument.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "common/RomRecogniser.h"
#include "machine/owner/MachineSettings.h"
#include "shell/romfolder/FormRomFolder.h"
#include "shell/settings/FormSettings.h"
#include "ui/Prompts.h"

namespace {
std::string lastFolder;

bool IsFolder(const std::string& path) { return !path.empty() && QFileInfo(QString::fromStdString(path)).isDir(); }

// The folder of a monitor ROM the configuration uses, the current model's
// first; empty when none is there.
std::string MonitorRomFolder() {
    const ModelSettings models = ReadMachineSettings(ConfigRoot).model;
    std::vector<const ModelElementSettings*> order;
    if (IsModelIndex(models.current)) order.push_back(&models.models[models.current]);
    for (const ModelElementSettings& m : models.models) order.push_back(&m);
    for (const ModelElementSettings* m : order) {
        const std::string rom = StoredPathAbsolute(m->romFile);
        if (rom.empty() || !QFileInfo(QString::fromStdString(rom)).isFile()) continue;
        const std::string folder = QFileInfo(QString::fromStdString(rom)).absolutePath().toStdString() + "/";
        if (IsFolder(folder)) return folder;
    }
    return std::string();
}

}  // namespace

bool RunRomFolderAssistant(QWidget* parent, ConfigDocument& doc, MachineSettings& value, Prompts& prompts,
                           const std::vector<KnownRom>& table) {
    if (!doc.Active()) return false;
    std::string title = LangText("FormRomFolder", "text.ChooseFolder.Title");
    if (title.empty()) title = "Choose the folder of your ROM dumps";
    // The folder chosen last, else where the monitor ROMs in use lie, else the user's files.
    std::string folder = IsFolder(lastFolder) ? lastFolder : MonitorRomFolder();
    if (folder.empty()) folder = UserFilesDir();
    if (!prompts.ChooseFolder(parent, title, folder) || folder.empty()) return false;
    lastFolder = folder;
    TFormRomFolder dialog(parent, folder, table, doc);
    if (prompts.Exec(dialog) != QDialog::Accepted || !dialog.Changed()) return false;
    value = dialog.Settings();
    return true;
}

void ReloadSettingsPages(TFormSettings& settings) {
    settings.TabRomPackagesShow();
    settings.TabModelShow();
    settings.TabStoragesShow();
}

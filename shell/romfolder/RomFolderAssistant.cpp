/*
 * Runs the ROM-folder assistant. It stops with false when the document is not active, when the
 * folder dialog is cancelled or returns an empty path, when the dialog is cancelled, or when OK
 * changed nothing. value is assigned only on a true result. The window title falls back to English
 * when the language file lacks it.
 */
#include "shell/romfolder/RomFolderAssistant.h"

#include <QComboBox>

#include <vector>

#include "common/ConfigDocument.h"
#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/Paths.h"
#include "common/RomRecogniser.h"
#include "machine/owner/MachineSettings.h"
#include "shell/romfolder/FormRomFolder.h"
#include "shell/settings/FormSettings.h"
#include "ui/Prompts.h"

bool RunRomFolderAssistant(QWidget* parent, ConfigDocument& doc, MachineSettings& value, Prompts& prompts,
                           const std::vector<KnownRom>& table) {
    if (!doc.Active()) return false;
    std::string title = LangText("FormRomFolder", "text.ChooseFolder.Title");
    if (title.empty()) title = "Choose the folder of your ROM dumps";
    // The folder of the ROM images used last, else where the monitor ROMs in use lie, else the user's files.
    std::string folder = StartFolder(FileKind::Rom);
    if (!prompts.ChooseFolder(parent, title, folder) || folder.empty()) return false;
    // The chosen folder is noted as the last ROM folder before the dialog runs, so it is kept even
    // when the user then cancels.
    NoteFile(FileKind::Rom, folder);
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

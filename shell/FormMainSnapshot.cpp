// The main window's snapshot commands.
#include "shell/FormMain.h"

#include <QFileInfo>

#include "common/Config.h"
#include "common/ShellSettings.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "common/RecentFiles.h"
#include "machine/owner/SnapshotCommands.h"
#include "ui/FileDialogs.h"
#include "ui/Prompts.h"
#include "shell/SnapDialogs.h"
#include "shell/settings/FormSettings.h"

namespace {

// Looks up a key in the FormMain section of the language table and converts the result to a
// QString.
QString Text(const char* key) { return QString::fromStdString(LangText("FormMain", key)); }

// Both snapshot commands read and write this section. Its attributes keep the dialog check states,
// and its element text keeps the last snapshot path in relative form.
pugi::xml_node SnapshotSection() { return ConfigSectionForWrite("Snapshot"); }

// Name and folder for a dialog from the last path: its folder when it
// exists, else the user's files with no name.
void StartAt(QFileDialog& dialog, const std::string& last) {
    const QFileInfo info(QString::fromStdString(last));
    // For example, a last path of /home/u/game.psn, with /home/u present, opens the dialog in
    // /home/u with game.psn already selected.
    if (!last.empty() && QFileInfo(info.absolutePath()).isDir()) {
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    } else {
        dialog.setDirectory(QString::fromStdString(UserFilesDir()));
    }
}

}  // namespace

// checks is both input and output. It is written back even when the dialog is cancelled, so the
// caller sees the user's toggles either way. path is replaced only on OK. The save dialog uses
// both entries; the open dialog uses only checks[0]. Each place object gets Open before Execute
// and Closed after it.
bool TFormMain::RunSnapDialog(bool save, std::string& path, uint8_t (&checks)[2]) {
    const bool places = StoredShellSettings().showPlaceBar;
    if (save) {
        TSnapSaveDialog dialog(this, places);
        dialog.setWindowTitle(Text("text.SaveSnapDlg.Title"));
        dialog.setNameFilters(ConvertDialogFilter(LangText("FormMain", "text.SaveSnapDlg.Filter")));
        dialog.setDefaultSuffix("psn");
        StartAt(dialog, path);
        dialog.firstCaption = Text("check.SavePacked.Caption");
        dialog.secondCaption = Text("check.AlsoMonit.Caption");
        dialog.firstCheckState = checks[0];
        dialog.secondCheckState = checks[1];
        snapSavePlace.Open(&dialog);
        const bool ok = dialog.Execute(*prompts);
        snapSavePlace.Closed(&dialog);
        checks[0] = dialog.firstCheckState;
        checks[1] = dialog.secondCheckState;
        if (ok) path = dialog.SelectedPath().toStdString();
        return ok;
    }
    TSnapOpenDialog dialog(this, places);
    dialog.setWindowTitle(Text("text.OpenSnapDlg.Title"));
    dialog.setNameFilters(ConvertDialogFilter(LangText("FormMain", "text.OpenSnapDlg.Filter")));
    dialog.setDefaultSuffix("psn");
    StartAt(dialog, path);
    dialog.checkCaption = Text("check.DontRun.Caption");
    dialog.checkState = checks[0];
    snapOpenPlace.Open(&dialog);
    const bool ok = dialog.Execute(*prompts);
    snapOpenPlace.Closed(&dialog);
    checks[0] = dialog.checkState;
    if (ok) path = dialog.SelectedPath().toStdString();
    return ok;
}

// The hold keeps the machine paused while the dialog is up, and it ends on return unless Keep is
// called. The check defaults are packed on and monitor off. The choices are written to the section
// only on OK, before the save runs, so they stay stored even when saving fails.
void TFormMain::TBtnSaveSnapClick() {
    pugi::xml_node section = SnapshotSection();
    std::string path = LastFile(FileKind::Snapshot);
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    uint8_t checks[2] = {static_cast<uint8_t>(ReadAttrBool(section, "save-snapshot-compressed", true) ? 1 : 0),
                         static_cast<uint8_t>(ReadAttrBool(section, "save-snapshot-with-monitor", false) ? 1 : 0)};
    if (RunSnapDialog(true, path, checks)) {
        NoteFile(FileKind::Snapshot, path);
        WriteAttrBool(section, "save-snapshot-compressed", checks[0]);
        WriteAttrBool(section, "save-snapshot-with-monitor", checks[1]);
        WriteElementText(section, MakeRelativePath(path));
        SnapshotSaveOptions options;
        options.packed = checks[0] != 0;
        options.withMonitor = checks[1] != 0;
        // SaveSnapshot must return a positive value for the file to count as saved and join the
        // recent list.
        if (owner->SaveSnapshot(path, 0, options) > 0)
            AddRecentFile(path);
        else
            prompts->Error(this, Text("err.SaveSnap.Title"), Text("err.SaveSnap.Message"));
    }
    // The debugger's window, when shown, keeps the machine paused for it.
    if (DebuggerWindowVisible()) hold.Keep();
}

// lastSnapshotChanged is cleared first, so after the dialog it reflects only this load. checks[1]
// is unused here and stays 0.
void TFormMain::MiOpenSnapClick() {
    pugi::xml_node section = SnapshotSection();
    std::string path = LastFile(FileKind::Snapshot);
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    uint8_t checks[2] = {static_cast<uint8_t>(ReadAttrBool(section, "dont-run-snapshot-on-load", false) ? 1 : 0), 0};
    bool loaded = false;
    lastSnapshotChanged = false;
    if (RunSnapDialog(false, path, checks)) {
        NoteFile(FileKind::Snapshot, path);
        WriteAttrBool(section, "dont-run-snapshot-on-load", checks[0]);
        loaded = LoadSnapshotFile(path);
        if (loaded) AddRecentFile(path);
    }
    // A cancelled dialog, or a snapshot refused before anything changed,
    // leaves the machine as it was.
    if (!loaded && lastSnapshotChanged) ResetMachine(1);
    // Only a check state of exactly 1 together with a successful load leaves the machine paused
    // and opens the debugger.
    if (checks[0] == 1 && loaded) {
        hold.Keep();
        MiDebuggerClick();
    }
}

// fd -1 makes LoadSnapshot read from the path itself, starting at offset 0.
bool TFormMain::LoadSnapshotFile(const std::string& path) { return LoadSnapshot(path, -1, 0); }


// A non-negative fd is read from at offset, and then path serves only to remember the last file.
// The changed flag is stored even on failure, so MiOpenSnapClick can reset a half-loaded machine.
// Device failures are reported whether the load worked or not. An empty path or a recording path
// is not stored as the last snapshot.
bool TFormMain::LoadSnapshot(const std::string& path, int fd, int32_t offset, const char* titleKey) {
    const SnapshotLoadResult r =
        fd >= 0 ? owner->LoadSnapshotFd(fd, offset) : owner->LoadSnapshot(path, offset);
    lastSnapshotChanged = r.changed;
    // The settings dialog shows the snapshot's machine when it is next shown.
    if (r.changed && formSettings) formSettings->LoadOnNextShow();
    ReportDeviceFailures();
    if (!r.Loaded()) {
        prompts->Error(this, Text(titleKey), Text("err.OpenSnapDlg.Message"));
        return false;
    }
    if (!path.empty() && !IsRecordingPath(path)) WriteElementText(SnapshotSection(), MakeRelativePath(path));
    return true;
}

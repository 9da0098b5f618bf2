// Opening files: one routine decides by the extension whether a file is a
// snapshot, a tape, an action recording or raw data for memory; the open
// dialog and the recent-files pop-up in front of it.
#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "common/Config.h"
#include "common/Files.h"
#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/Paths.h"
#include "common/RecentFiles.h"
#include "shell/FormMain.h"
#include "ui/ControlPictures.h"
#include "ui/Prompts.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/tape/window/TapeBrowser.h"

namespace {

std::string UpperExtension(const std::string& path) {
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    const int dot = name.lastIndexOf('.');
    return dot < 0 ? std::string() : name.mid(dot).toUpper().toStdString();
}

}  // namespace

TFormMain::OpenKind TFormMain::KindOfFile(const std::string& path) const {
    const std::string ext = UpperExtension(path);
    if (ext == ".PSN") return OpenKind::Snapshot;
    if ((ext == ".PTP" || ext == ".PMD") && !(tapeBrowser && tapeBrowser->EditMode())) return OpenKind::Tape;
    if (ext == ".PRC") return OpenKind::Recording;
    return OpenKind::Memory;
}

bool TFormMain::DebuggerWindowVisible() const {
    // Hidden for full screen while it holds the machine, it is still open.
    return formDebugger && (formDebugger->isVisible() ||
                            (ToolWindowParked(formDebugger.get()) && owner->StoppedInDebugger()));
}

bool TFormMain::CannotOpen(const std::string& path, OpenKind kind) {
    int error = 0;
    const FileProblem problem = OpenFileProblem(path, O_RDONLY, &error);
    if (problem == FileProblem::None) return false;
    const char* section = "FormMain";
    const char* title = "err.OpenSnapDlg.Title";
    if (kind == OpenKind::Recording) title = "err.OpenPrcDlg.Title";
    if (kind == OpenKind::Memory) {
        section = "FormMemReadWrite";
        title = "err.OpenFile.Title";
    }
    std::string text = LangTextArg("FormMain", "err.CannotOpen.Message", DisplayedPath(path));
    text += '\n';
    text += LangFileProblem(problem, error);
    prompts->Error(this, QString::fromStdString(LangText(section, title)), QString::fromStdString(text));
    return true;
}

void TFormMain::OpenFile(const std::string& path, bool fromOutside) {
    const OpenKind kind = KindOfFile(path);
    // A file that does not open is told with the system's reason; a tape by
    // the tape browser, which says so for its own commands too.
    if (kind != OpenKind::Tape && CannotOpen(path, kind)) return;
    // The dialogs of its kind start in its folder from now on.
    NoteFile(kind == OpenKind::Snapshot    ? FileKind::Snapshot
             : kind == OpenKind::Tape      ? FileKind::Tape
             : kind == OpenKind::Recording ? FileKind::Recording
                                           : FileKind::MemoryFile,
             path);
    // Opened from outside (command line, another instance): held here; from
    // the open dialog, by its caller.
    std::optional<MachineOwner::PauseHold> hold;
    if (fromOutside) hold.emplace(*owner, 1, MachineOwner::PauseHold::Always);
    switch (kind) {
        case OpenKind::Snapshot:
            ClosePrc();
            if (LoadSnapshotFile(path))
                AddRecentFile(path);
            else if (LastSnapshotLoadChangedMachine())
                ResetMachine(1);
            break;
        case OpenKind::Tape:
            OpenTapeFile(path);
            break;
        case OpenKind::Recording:
            OpenPrcFile(path);
            break;
        case OpenKind::Memory:
            SetPause(1, 1);
            ShowMemoryLoadWindow(path);
            if (hold && DebuggerWindowVisible()) hold->Keep();
            return;
    }
}

void TFormMain::OpenFileByName(const std::string& path) {
    if (path.empty()) return;
    OpenFile(path, true);
}

void TFormMain::TBtnOpenClick(int kind) {
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    std::string filter;
    std::string start;
    if (kind == 1) {
        // The tape last opened or saved.
        filter = LangText("FormMain", "text.OpenFileDlg.FilterTape");
        start = LastFile(FileKind::Tape);
    } else {
        // The folder of the file last opened, the newest of the recent files.
        filter = LangText("FormMain", "text.OpenFileDlg.FilterEmu");
        start = LastRecentFolder();
    }
    if (start.empty() || !QFileInfo(QFileInfo(QString::fromStdString(start)).absolutePath()).isDir())
        start = UserFilesDir();
    const std::string title = LangText("FormMain", "text.OpenFileDlg.Title");
    if (prompts->OpenFile(title, filter, "", start))
        OpenFile(start, false);
}

void TFormMain::MiOpenTapeClick() { TBtnOpenClick(1); }

std::string TFormMain::LastRecentFolder() const {
    for (pugi::xml_node n = ConfigSection("Recent").first_child(); n; n = n.next_sibling()) {
        if (std::string(n.name()) != "RecentFile") continue;
        const std::string path = StoredPathAbsolute(ReadElementText(n));
        if (path.empty()) continue;
        const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
        if (QFileInfo(folder).isDir()) return folder.toStdString() + "/";
    }
    return std::string();
}

void TFormMain::MiFileClick() {
    if (!recentFilesDropdown) return;
    pugi::xml_node recent = ConfigSection("Recent");
    // Missing files leave the list for good.
    std::vector<pugi::xml_node> nodes;
    for (pugi::xml_node n = recent.first_child(); n; n = n.next_sibling()) nodes.push_back(n);
    for (int i = static_cast<int>(nodes.size()) - 1; i >= 0; --i) {
        if (std::string(nodes[i].name()) != "RecentFile") continue;
        // By the bytes of the name, which need not be UTF-8.
        if (::access(MakeAbsolutePath(ReadElementText(nodes[i])).c_str(), F_OK) != 0) RemoveRecentFile(recent, i);
    }
    int shown = 0;
    int index = 0;
    for (pugi::xml_node n = recent.first_child(); n && shown < kRecentItems; n = n.next_sibling(), ++index) {
        if (std::string(n.name()) != "RecentFile") continue;
        const std::string text = ReadElementText(n);
        const QString prefix = shown < 10 ? QString("&%1  ").arg((shown + 1) % 10) : QString("    ");
        QAction* item = recentItems[shown];
        item->setText(prefix + QString::fromStdString(DisplayedPath(text)));
        item->setData(index);
        const std::string ext = UpperExtension(text);
        using ControlPictures::Command;
        const bool snapshot = ext == ".PSN", tape = ext == ".PTP" || ext == ".PMD", recording = ext == ".PRC";
        SetImageIndex(item, snapshot ? 1 : tape ? 11 : recording ? 19 : 21);
        item->setIcon(ControlPictures::CommandIcon(snapshot    ? Command::Snapshot
                                                   : tape      ? Command::Tape
                                                   : recording ? Command::Recording
                                                               : Command::OtherFile));
        item->setVisible(true);
        ++shown;
    }
    for (int i = shown; i < kRecentItems; ++i) recentItems[i]->setVisible(false);
}

void TFormMain::MiOpenRecentFileClick(QAction* sender) {
    if (!sender) return;
    pugi::xml_node recent = ConfigSection("Recent");
    const std::string path = RemoveRecentFile(recent, sender->data().toInt());
    if (path.empty()) return;
    InsertRecentFileFirst(recent, path);  // first in the list again
    OpenFile(MakeAbsolutePath(path), true);
}

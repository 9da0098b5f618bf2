// The main window's action-recording commands: create, continue, play back,
// stop, show the window, add a save point, roll back, and the close question.
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QWindow>

#include "common/Lang.h"
#include "common/Paths.h"
#include "common/RecentFiles.h"
#include "machine/recording/RecordingSession.h"
#include "platform/KeyState.h"
#include "shell/FormMain.h"
#include "shell/KeyMap.h"
#include "ui/Prompts.h"
#include "shell/recording/FormActionRecording.h"

// Builds the recording session on the machine owner and the recording window; it must run before
// any other command in this file, since they dereference prcSession and formActionRecording
// without checking.
void TFormMain::CreateRecordingSession() {
    prcSession = std::make_unique<RecordingSession>(*owner);
    // Snapshots load through the main window's loader, which reports a
    // failure itself, in a box named after the recording command.
    prcSession->SetLoader([this](int fd, int32_t offset, const std::string& path) {
        // A non-negative fd means the snapshot sits inside an already open file at the given
        // offset; otherwise it is read by path. prcLoadTitle names the error box and is switched
        // only while a recording is being created.
        return fd >= 0 ? LoadSnapshot(std::string(), fd, offset, prcLoadTitle) : LoadSnapshot(path, -1, 0, prcLoadTitle);
    });
    formActionRecording = new TFormActionRecording(this);
    formActionRecording->SetPrompts(*prompts);
    // Routes the window's key events through eventFilter, so the Alt recording keys work while it
    // has focus.
    formActionRecording->installEventFilter(this);
    formActionRecording->SetRenderer(
        [this](const uint8_t* videoRam, ScreenPicture& picture) { return owner->RenderVideoRam(videoRam, picture); });
}

void TFormMain::ShowPrcError(const char* titleKey, const char* messageKey) {
    // When ToStandardErrorOnSignal accepts the message, no box opens.
    if (!ToStandardErrorOnSignal(messageKey)) prompts->Error(this, FormText(titleKey), FormText(messageKey));
}

// ClosePrc later compares the stored soundTag to decide whether to clear the icon. A zero tag
// shows image 0, any other image 14.
void TFormMain::ShowRecordingIcon(int tag) {
    soundTag = tag;
    ShowSoundImage(tag ? 14 : 0);
    soundBlink = 25;
    WakeControls();
}

// The path starts as the folder of the last recording, and the dialog replaces it with the chosen
// file. Any running recording is stopped only after a file is chosen.
bool TFormMain::ChoosePrcFile(bool create, std::string& path) {
    const std::string title = LangText("FormMain", create ? "text.SaveFileDlg.Title" : "text.OpenFileDlg.Title");
    const std::string filter = LangText("FormMain", "text.OpenFileDlg.FilterPrc");
    // In the folder of the recording last opened or saved.
    path = StartFolder(FileKind::Recording);
    const bool chosen =
        create ? prompts->SaveFile(title, filter, "prc", true, path) : prompts->OpenFile(title, filter, "prc", path);
    if (!chosen) return false;  // a cancel leaves the recordings going
    NoteFile(FileKind::Recording, path);
    StopRecordings();
    return true;
}

void TFormMain::MiCreatePrcClick() {
    // The hold is kept only once the recording is set up; on any early return it ends with this
    // scope.
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    std::string path;
    if (!ChoosePrcFile(true, path)) return;
    TFormActionRecording& window = *formActionRecording;
    window.ShowStartPanel(true);
    const bool ok = prompts->Exec(window) == QDialog::Accepted;
    if (!ok) return;
    prcSession->SetExternalSnapshots(window.ExternalSnapshots());
    // Loader failures during Create are titled as creation errors, and the title is restored right
    // after so playback loads use the open title.
    prcLoadTitle = "err.CreatePrcDlg.Title";
    const std::string from = window.StartFromSnapshot() ? MakeAbsolutePath(window.SnapshotFileText()) : std::string();
    // A snapshot that does not load aborts the recording and deletes its file.
    const int created = prcSession->Create(path, from);
    prcLoadTitle = "err.OpenPrcDlg.Title";
    // Any non-zero result is a failure, reported here.
    if (created != 0) {
        ShowPrcError("err.CreatePrcDlg.Title", "err.CreatePrcDlg.Message");
        return;
    }
    AddRecentFile(path);
    hold.Keep();
    SetUpRecordingView();
}

// Without a sender no file is asked for, and only the view of the session already open is shown
// again.
void TFormMain::MiContinuePrcClick(bool withSender) {
    if (withSender) {
        MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
        std::string path;
        if (!ChoosePrcFile(false, path)) return;
        prcSession->SetExternalSnapshots(formActionRecording->ExternalSnapshots());
        if (prcSession->Continue(path) != 0) {
            ShowPrcError("err.OpenPrcDlg.Title", "err.OpenPrcDlg.Message");
            return;
        }
        AddRecentFile(path);
        hold.Keep();
    }
    SetUpRecordingView();
}

// The sources are set before the thumbnails are rebuilt, then the start panel is hidden so the
// window shows the recording itself.
void TFormMain::SetUpRecordingView() {
    TFormActionRecording& window = *formActionRecording;
    window.SetSources(prcSession->GetRecording());
    window.ClearThumbnails();
    window.AddAllThumbnails();
    window.ShowStartPanel(false);
    window.show();
    FollowEnableRules();
    ShowRecordingIcon(kSoundTagActionRecording);
    // The machine stays paused; the user starts it.
}

void TFormMain::MiPlaybackPrcClick() {
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    std::string path;
    if (ChoosePrcFile(false, path)) {
        PlaybackPrc(path);
        AddRecentFile(path);
    }
}

bool TFormMain::PlaybackPrc(const std::string& path) {
    const int result = prcSession->Playback(path);
    // IsOpen, not the result, decides whether an error box shows; a session that opened but failed
    // its first snapshot was already reported by the loader.
    if (!prcSession->IsOpen()) {
        ShowPrcError("err.OpenPrcDlg.Title", "err.OpenPrcDlg.Message");
        return false;
    }
    FollowEnableRules();
    // The first snapshot did not load (the loader said so): open but not linked; stop closes it.
    if (result != 0) return false;
    ShowRecordingIcon(kSoundTagActionPlayback);
    return true;
}

void TFormMain::OpenPrcFile(const std::string& path) {
    // Any earlier session is closed (with its question) first. The file joins the recent list even
    // when playback fails.
    ClosePrc();
    PlaybackPrc(path);
    AddRecentFile(path);
}

void TFormMain::MiStopPrcClick() {
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    ClosePrc();
}

void TFormMain::MiShowWinPrcClick() {
    if (prcSession->IsOpen()) formActionRecording->show();
}

void TFormMain::PrcAddSnapshot() {
    // Only while recording; a thumbnail is added only when the save point succeeds, keeping
    // thumbnails and save points in step.
    if (!prcSession->IsRecording()) return;
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    if (prcSession->AddSavePoint()) formActionRecording->AddThumbnail();
}

void TFormMain::PrcRestoreSnapshot() {
    if (!prcSession->IsRecording()) return;
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    bool removed = false;
    // Rollback reports through removed whether a save point was dropped, so the last thumbnail
    // goes with it; when nothing loads, the machine is reset.
    const int loaded = prcSession->Rollback(removed);
    if (removed) formActionRecording->RemoveLastThumbnail();
    if (loaded) {
        hold.Keep();  // linked again; the machine stays paused
        return;
    }
    ResetMachine(1);
}

void TFormMain::ClosePrc() {
    // Without an open session this does nothing, so it is called freely before opening files.
    if (!prcSession || !prcSession->IsOpen()) return;
    if (prcSession->IsRecording()) {
        const QString title = FormText("text.ClosePrc.Title");
        const QString text = FormText("text.ClosePrc.Message");
        // Yes compacts the file; No ends it with a snapshot of the final state
        // (the answer of a quit signal, which nobody is there to give).
        const bool yes = !closingOnSignal && prompts->Question(this, title, text);
        if (!prcSession->Close(yes)) ShowPrcError("err.ClosePrc.Title", "err.ClosePrc.Message");
    } else {
        // A playback session closes without compacting, and its result is ignored.
        prcSession->Close(false);
    }
    formActionRecording->SetSources(nullptr);
    formActionRecording->hide();
    FollowEnableRules();
    // The tag matches either whole or by its low 16 bits alone, so a tag carrying other bits above
    // the recording or playback code still clears the icon.
    if (soundTag == kSoundTagActionRecording || soundTag == kSoundTagActionPlayback ||
        (soundTag & 0xFFFF) == kSoundTagActionRecording || (soundTag & 0xFFFF) == kSoundTagActionPlayback)
        ShowRecordingIcon(0);
}

bool TFormMain::PrcKeyUp(int vk, bool alt) {
    // Consumes the key only with Alt during recording: Insert adds a save point, Delete rolls
    // back, Pause stops.
    if (!alt || !prcSession || !prcSession->IsRecording()) return false;
    switch (vk) {
        case VK_INSERT:
            PrcAddSnapshot();
            return true;
        case VK_DELETE:
            PrcRestoreSnapshot();
            return true;
        case VK_PAUSE:  // Pause, and Break (Ctrl+Pause)
            MiStopPrcClick();
            return true;
        default:
            return false;
    }
}

// Auto-repeats are ignored and presses are never consumed. A press of Insert, Delete or Pause
// records whether Alt was down. E.g. Alt+Delete pressed sets prcAltKey to VK_DELETE; Alt released
// first, then Delete released without Alt still gives withAlt true.
bool TFormMain::PrcKeyEvent(const QKeyEvent* event) {
    if (event->isAutoRepeat()) return false;
    const int vk = VirtualKeyOf(event);
    const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
    if (event->type() == QEvent::KeyPress) {
        if (vk == VK_INSERT || vk == VK_DELETE || vk == VK_PAUSE) prcAltKey = alt ? vk : 0;
        return false;
    }
    if (event->type() != QEvent::KeyRelease) return false;
    // Alt let go a moment before the key still counts.
    const bool withAlt = alt || (vk != 0 && prcAltKey == vk);
    // Cleared so the next press must carry Alt again.
    if (prcAltKey == vk) prcAltKey = 0;
    return PrcKeyUp(vk, withAlt);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    // The recording window passes the recording keys on.
    if (watched == formActionRecording &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        PrcKeyEvent(static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// Polled; when a linked session reaches the closed or failed state, it is stopped as if by the
// menu command.
void TFormMain::PrcControlsTick() {
    if (!prcSession || !prcSession->IsOpen() || !prcSession->IsLinked()) return;
    const int32_t state = prcSession->GetState();
    if (state == Recording::StateClosed || state == Recording::StateFailed) MiStopPrcClick();
}

#pragma once
// The main window: owns the configuration document and the machine owner,
// builds the machine at its first showing, shows the screen and the status
// bar, feeds the host keyboard into the owner's key state and carries the run,
// reset, size, sound and picture commands.
#include <QElapsedTimer>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ConfigDocument.h"
#include "common/LastFolders.h"
#include "machine/owner/MachineOwner.h"
#include "machine/screen/ScreenDAD85.h"
#include "ui/WindowPlacement.h"

class FirstStartPanel;
class FramePlacer;
class InstanceChannel;
class RecordingSession;
class TFormActionRecording;
class QAction;
class QLabel;
class QMenu;
class QScreen;
class QTimer;
class QToolBar;
class ScreenView;
class TFormJoy;
class TFormPrint;
class PrinterPaperLink;
class TFormAbout;
class TFormKeyMap;
class TFormMemReadWrite;
class TFormDebugger;
class TFormPoke;
class TFormSettings;
class Prompts;

// The application object's tag: the start-up fault after the main window's
// construction (0, -1, -2, -3), later the run state parked by focus pausing.
extern int ApplicationTag;

class TFormTapeBrowser;
class TFormEditTapeHeader;

class TFormMain : public QMainWindow, public ScreenOwner {
    Q_OBJECT
public:
    static constexpr int kStartupOk = 0;
    static constexpr int kConfigUnreadable = -1;
    static constexpr int kVersionMismatch = -2;
    static constexpr int kPortIoMissing = -3;
    static constexpr int kToolBarHeight = 26;
    static constexpr int kPanelHeight = 25;
    static constexpr int kControlsIntervalMs = 20;
    // ImageSound tags (two icon indexes, first << 8 | second).
    static constexpr int kSoundTagWave = 0x0C0D;
    static constexpr int kSoundTagActionRecording = 0x0E10;
    static constexpr int kSoundTagActionPlayback = 0x0E0F;

    // The window and the windows it creates show their boxes and dialogs
    // through prompts (DefaultPrompts() when none is given).
    explicit TFormMain(QWidget* parent = nullptr);
    explicit TFormMain(Prompts& prompts, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Uses dir (with or without trailing '/') instead of the executable's
    // folder as the program folder; call before constructing the window.
    static void SetProgramDirOverride(const std::string& dir);

    // The single-instance channel that the first showing makes ready.
    void SetInstanceChannel(InstanceChannel* channel) { instance = channel; }
    // The file named on the command line, opened once the first showing has
    // placed the window; bytes: the name as the command line gave it (opened by
    // those bytes, whatever their encoding).
    void SetCommandLineFile(const QString& path) { commandLineFile = path.toStdString(); }
    void SetCommandLineFileBytes(const std::string& bytes) { commandLineFile = bytes; }
    // The command line's file still waits for the window's place.
    bool CommandLineFileWaits() const { return commandLineWaits; }
    // The prompt service of this window and of the windows it creates.
    Prompts& Prompter() const { return *prompts; }

    // The tape side (FormMainTape.cpp).
    TFormTapeBrowser* TapeBrowser() const { return tapeBrowser; }
    TFormEditTapeHeader* TapeHeaderEditor() const { return tapeHeaderEditor; }
    // A .ptp or .pmd file goes to the tape browser unless it is editing; true when taken.
    bool OpenTapeFile(const QString& path);
    bool OpenTapeFile(const std::string& path);
    void MiTapeBrowserClick();
    void MiOpenTapeClick();
    // The tape browser's menu item and button follow the model: a model
    // without a tape interface (Model-Mato) has them disabled.
    void ShowTapeBrowserAvailable();
    bool IsRecordingWave() const;
    ConfigDocument& XMLDoc() { return xmlDoc; }
    ScreenView* Screen() const { return screenView; }
    // Over the screen while the machine has no monitor ROM (FirstStartPanel.cpp).
    FirstStartPanel* FirstStart() const { return firstStart; }
    bool FirstShowPending() const { return firstShowPending; }
    int Closing() const { return owner->IsClosing() ? 1 : 0; }
    int RunState() const { return owner->GetRunState(); }
    int WindowSize() const { return windowSize; }
    uint32_t LedState() const { return ledState; }
    int SoundTag() const { return soundTag; }
    bool Muted() const { return soundMuted; }
    const QString& LastOpenedFile() const { return lastOpenedFile; }
    int OpenedFileCount() const { return openedFiles; }
    // The component of that name (menu item, toolbar button, status item).
    QAction* ActionNamed(const char* name) const;
    // The picture index a toolbar button, a status picture or a recent-files
    // item shows (-1 none).
    int ImageIndex(const QObject* component) const;
    // What the owner calls to update the window.
    OwnerView& ViewLink();
    // What the tool windows see of the machine and how they change it: the
    // view this window hands them.
    MachineView& Machine() { return owner->View(); }

    // The machine's settings as the document holds them (read with the host's controllers).
    MachineSettings DocumentSettings() const;
    // Hands the settings to the machine owner, which finds what changed and
    // applies it (forced: groups that count as changed whatever); the owner's
    // answer reaches the document through the view. Returns what it did.
    SettingsApplied ApplySettings(const MachineSettings& now, ForcedChanges forced = {});
    // The owner's answer to the last settings handed to it.
    const SettingsApplied& LastSettingsApplied() const { return lastApplied; }
    // Forwards to the machine owner.
    void SetPause(int state, int alsoRefreshTimers);
    void ResetMachine(int stopRecordings);

    // Life cycle.
    void FormShow();
    void MiExitClick();
    // The close of a quit signal (logout, Ctrl+C): dialogs in the way are
    // cancelled and nothing is asked; otherwise as the window's close.
    void CloseOnSignal();
    bool ClosingOnSignal() const { return closingOnSignal; }
    // A file handed over by a second start, by the bytes of its name.
    void OnOpenFile(const std::string& path);

    // Opening files (FormMainOpen.cpp).
    enum class OpenKind { Snapshot, Tape, Recording, Memory };
    OpenKind KindOfFile(const std::string& path) const;
    void OpenFile(const std::string& path, bool fromOutside);
    // When the file does not open: a box of its kind naming it and the system's
    // reason, and true.
    bool CannotOpen(const std::string& path, OpenKind kind);
    void OpenFileByName(const std::string& path);
    void TBtnOpenClick(int kind);
    void MiFileClick();
    void MiWebpagesClick(QAction* sender);
    QMenu* RecentFilesDropdown() const { return recentFilesDropdown; }

    // Controls.
    void TBtnRunPauseClick();
    void TBtnResetClick();
    void MiHardResetClick();
    void MiFocusPauseClick();
    void ApplActivate();
    void ApplDeactivate();
    void ScreenSizeClick(QAction* sender);
    void SetScreenSize(int size);
    Q_INVOKABLE void UpdateWindowLayout();
    // The main window is still putting its frame where it was asked for: it
    // waits for the window to show, or for its frame to settle.
    bool FramePlacing() const;
    void TBtnSoundClick(bool fromClick);
    void MiRecordSoundClick();
    void RecordSound(bool start);
    void MiPictureClipClick();
    void MiPictureBmpClick();
    void MiInsertTextClick();
    // Peripherals (FormMainPeripherals.cpp).
    TFormJoy* FormJoy() const { return formJoy; }
    TFormPrint* FormPrint() const { return formPrint; }
    void MiPrinterOutputClick();
    // Poke and memory load/save (direction 0 load, 1 save), on the paused machine.
    void MiPokeClick();
    void MiLoadSaveMemClick(int direction);
    // A file of a type the window does not know goes to the memory load window.
    void OpenInMemoryLoadWindow(const std::string& path);
    TFormPoke* FormPoke();
    TFormMemReadWrite* FormMemReadWrite();
    void MiDebuggerClick();
    TFormDebugger* FormDebugger() const { return formDebugger.get(); }

    // Help.
    void MiKeyboardClick();
    void MiAboutClick();
    TFormAbout* FormAbout();
    TFormKeyMap* FormKeyMap();

    // Snapshots.
    void TBtnSaveSnapClick();
    void MiOpenSnapClick();
    // One controls tick (the 20 ms timer). With nothing to poll or show it
    // stops its timer until the slices report a change (WakeControls).
    void TimerRefreshControlsTimer();
    // The controls tick is on: its timer runs, or it waits to be woken.
    bool ControlsTickOn() const;

    // Action recordings (FormMainRecording.cpp).
    void MiCreatePrcClick();
    void MiContinuePrcClick(bool withSender);
    void MiPlaybackPrcClick();
    void MiStopPrcClick();
    void MiShowWinPrcClick();
    // The .prc branch of opening a file: the open recording ends (with its
    // question), the file plays back and goes to the recent list, also when
    // its playback does not start.
    void OpenPrcFile(const std::string& path);
    RecordingSession& PrcSession() { return *prcSession; }
    TFormActionRecording* FormActionRecording() const { return formActionRecording; }
    // Settings (FormMainSettings.cpp).
    TFormSettings* FormSettings() const { return formSettings.get(); }
    // Settings menu items (Tag = page) and the toolbar button (no sender).
    void MiSettingsClick(QAction* sender);
    void TBtnSettingsClick() { MiSettingsClick(nullptr); }

    // ScreenOwner.
    bool GetMonitorRect(int& left, int& top, int& width, int& height) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override { return false; }
    void changeEvent(QEvent* event) override;

private:
    // The tests' accessor (tests/qt/FormOwner.h).
    friend class FormMainTestAccess;
    class View;
    // Used by the main window's own parts only.
    void OpenCommandLineFile();
    void MiOpenRecentFileClick(QAction* sender);
    void ResumeAfterReset();
    // A sound stream is open: only then is sound shown on and can it be switched.
    bool SoundOutputOpen() const;
    void StopRecordings();
    void SetLed(int mask, bool lit);
    Q_INVOKABLE void WakeControls();
    // The window size (0..2) to start with: wanted when the whole window, with a frame
    // frameExtra larger than its client area, fits the available screen, else the
    // largest that fits (100 % when none does).
    int FittingWindowSize(int wanted, QSize frameExtra) const;
    // The window's size without its frame at a window size; widest: with the widest
    // picture the current model shows.
    QSize WindowSizeOf(int size, bool widest) const;
    // The whole window at that size (0..2), frame included, fits the available
    // screen; the menu offers only those.
    bool WindowSizeFits(int size) const;
    // The tool windows hidden while in full screen, shown again when it ends.
    bool ToolWindowParked(const QWidget* window) const;
    // x, y: the screen picture's coordinates.
    void FormMouseMove(int x, int y);
    void FormMouseDown(int x, int y, Qt::MouseButton button);
    void FormMouseUp(int x, int y, Qt::MouseButton button);
    void MouseMoveShowCursor();
    void ShowMouseCursor(bool show);
    // The memory load window preset with the file, shown modally.
    void ShowMemoryLoadWindow(const std::string& path);
    // After a tool window: reopens the debugger when it holds the machine;
    // otherwise runs again when the machine ran before (runStateBefore 0).
    // The end of a hold for a memory tool: the debugger opens again when it held
    // the machine (the hold then keeps it paused), else the hold ends by its rule.
    void ResumeOrReopenDebugger(MachineOwner::PauseHold& hold);
    // While the debugger holds the machine, running goes through it, so that no
    // slice runs while one of its editors is open.
    bool DebuggerHoldsMachine() const;
    void RunFromDebugger();
    // A new machine was built: the debugger follows its CPU and memory.
    void DebuggerMachineRebuilt();
    // The keyboard picture follows the keyboard's change-zy setting.
    void RefreshKeyMap();
    bool LoadSnapshotFile(const std::string& path);
    // The last load failed after the machine had been rebuilt (callers reset it).
    bool LastSnapshotLoadChangedMachine() const { return lastSnapshotChanged; }
    bool PlaybackPrc(const std::string& path);
    void PrcAddSnapshot();
    void PrcRestoreSnapshot();
    void ClosePrc();

    void CreateControls();
    // The menus and toolbar from their table (FormMainMenus.cpp).
    void CreateMenusAndToolBar();
    void CreateRecentFilesDropdown();
    // Every table entry enabled as its rule says, now.
    void FollowEnableRules();
    void SetImageIndex(QObject* component, int index);
    void CreateDebugger();
    QAction* AddAction(QMenu* menu, const char* name, const char* caption, const QKeySequence& key = {});
    void ShowImage(QLabel* label, int kind, int index);
    void SetMenusForFullScreen(bool full);
    void PlaceFrame(int left, int top);
    // Each tick of the placing that knows the frame, with its edges: the
    // window sizes follow them, and the start's size is checked once; false
    // when that placed the window anew.
    bool FrameKnown(const QSize& extra);
    // The available screen at a point (the window's screen off the screens).
    QRect AvailableAreaAt(const QPoint& at) const;
    // The frame's edges when last seen, else those a window is expected to get.
    QSize KnownFrameExtra() const;
    QString WindowSizeHint() const;
    // The window sizes follow the screen the window is on.
    void WatchScreen(QScreen* screen);
    // Back to the window size from full screen (the largest that fits).
    void LeaveFullScreen();
    void ParkToolWindows();
    void BringBackToolWindows();
    void ApplicationStateChanged(Qt::ApplicationState state);
    void RunStateChanged(int paused, bool alsoRefreshTimers);
    void ShowMute(bool mute);
    // A failure is told in a box titled by the language text titleKey: what
    // the user opened.
    bool LoadSnapshot(const std::string& path, int fd, int32_t offset, const char* titleKey = "err.OpenSnapDlg.Title");
    bool RunSnapDialog(bool save, std::string& path, uint8_t (&checks)[2]);
    // A file of the kind to write, the dialog starting in the kind's folder.
    bool AskSaveFile(const std::string& title, const std::string& filter, const std::string& ext,
                     std::string& path, FileKind kind);
    // The folder of the newest recent file that still exists (empty for none).
    std::string LastRecentFolder() const;
    QString FormText(const char* key) const;
    void ShowSoundImage(int index);
    void CreateRecordingSession();
    void SetUpRecordingView();
    // Asks for a recording file: a new one to write (create) or one to open;
    // once one is chosen, ends any recording. False on Cancel, which ends none.
    bool ChoosePrcFile(bool create, std::string& path);
    void ShowPrcError(const char* titleKey, const char* messageKey);
    // While a quit signal closes the window nobody answers a box: the message
    // goes to standard error instead. True when it went there.
    bool ToStandardErrorOnSignal(const char* messageKey) const;
    void ShowRecordingIcon(int tag);
    // Alt+Insert, Alt+Delete, Alt+Pause while recording, at the key's
    // release (vk: its virtual key); true when taken.
    bool PrcKeyUp(int vk, bool alt);
    // A key event of the main window or the recording window: notes a
    // recording key pressed with Alt (Alt may come up first) and runs
    // PrcKeyUp at its release; true when the release was taken.
    bool PrcKeyEvent(const QKeyEvent* event);
    // A host key press or release for the emulated keyboard (the main
    // window's own, or one a tool window hands on).
    void MachineKey(const QKeyEvent* key);
    // The controls tick's part: a recording that ended or failed is closed.
    void PrcControlsTick();
    void CreateSettingsWindow();
    // After the settings dialog's OK or the ROM folder assistant: the document
    // is saved and the new settings handed to the machine.
    void ApplyChangedDocument(const MachineSettings& now, ForcedChanges forced = {});
    // The first-start panel's ROM folder button: the assistant, its change
    // applied as the settings dialog's OK does.
    void FirstStartRomFolder();
    void RunStartSettings();
    // A box for each disk image the last build or apply could not mount, and
    // for a sound device it could not open.
    void ReportDeviceFailures();
    void StoreSettingsWindow();
    void ShowSettingsMute(bool mute);
    void ConnectScreenMouse();
    void CreatePeripheralWindows();
    void DonePeripherals();
    void PeripheralsFollowScreenSize();
    void MouseButtonChange(int x, int y, Qt::MouseButton button, int change);

    Prompts* prompts;
    ConfigDocument xmlDoc;
    // Tool windows write their configuration when destroyed, so they go
    // before the document.
    std::unique_ptr<TFormDebugger> formDebugger;
    std::unique_ptr<TFormPoke> formPoke;
    std::unique_ptr<TFormMemReadWrite> formMemReadWrite;
    std::unique_ptr<TFormAbout> formAbout;
    std::unique_ptr<TFormKeyMap> formKeyMap;
    std::unique_ptr<MachineOwner> owner;
    // The owner's notifications, made and freed where they are defined (FormMainView.cpp).
    struct ViewDeleter {
        void operator()(View* v) const;
    };
    static View* NewView(TFormMain* form);
    std::unique_ptr<View, ViewDeleter> view;

    bool firstShowPending = false;
    bool closingOnSignal = false;
    int signalCloseTries = 0;
    uint32_t ledState = 0;
    int soundBlink = 0;
    int soundTag = 0;          // ImageSound.Tag (bit 16: second icon shown)
    int savedLeft = 0, savedTop = 0;
    int windowSize = 2;
    bool soundMuted = false;   // TBtnSound.Tag
    bool focusHooked = false;
    bool focusParked = false;   // deactivated, run state parked in ApplicationTag
    bool recordingWave = false;  // MiRecordSound.Tag 13
    bool inFullScreen = false;

    InstanceChannel* instance = nullptr;
    std::string commandLineFile;
    bool commandLineWaits = false;
    std::vector<std::string> waitingOpens;  // handed over while the command line's file waited
    QTimer* commandLineTimer = nullptr;
    QElapsedTimer commandLineClock;
    // Shown, exposed and framed where the window manager frames it.
    bool WindowPlaced() const;
    void CommandLineFileTick();
    QString lastOpenedFile;
    bool settingsPlaced = false;  // the settings dialog has opened in this run
    bool printPlaced = false;     // the printer output has opened in this run
    DialogPlace settingsPlace, snapOpenPlace, snapSavePlace;
    int openedFiles = 0;
    static constexpr int kRecentItems = 20;
    QMenu* recentFilesDropdown = nullptr;
    QAction* recentItems[kRecentItems] = {};
    bool DebuggerWindowVisible() const;
    std::unique_ptr<RecordingSession> prcSession;
    int prcAltKey = 0;  // virtual key of the recording key last pressed with Alt
    // The title of the box when a recording's snapshot does not load: the
    // command the user chose (creating one, or opening one).
    const char* prcLoadTitle = "err.OpenPrcDlg.Title";
    TFormActionRecording* formActionRecording = nullptr;
    bool lastSnapshotChanged = false;  // the last snapshot load rebuilt the machine

    // Components.
    QToolBar* toolBar = nullptr;
    QWidget* panel = nullptr;
    ScreenView* screenView = nullptr;
    FirstStartPanel* firstStart = nullptr;
    QLabel* imageModel = nullptr;
    QLabel* labelCpuUsage = nullptr;
    QLabel* imageSound = nullptr;
    QLabel* imageTape = nullptr;
    QLabel* imageDisk = nullptr;
    QLabel* imageLed[3] = {};
    QMenu* miFile = nullptr;
    QMenu* miView = nullptr;
    QMenu* miEmul = nullptr;
    QMenu* miTools = nullptr;
    QMenu* miHelp = nullptr;
    QAction* miSize[4] = {};
    std::vector<QAction*> controlActions;  // by the table's entries (menus: their menu action)
    QHash<const QObject*, int> imageIndexes;
    QAction* miPaused = nullptr;
    QAction* miSound = nullptr;
    QAction* miFocusPause = nullptr;
    QAction* miRecordSound = nullptr;
    QAction* tbtnRunPause = nullptr;
    QAction* tbtnSound = nullptr;
    QAction* tbtnTest = nullptr;
    QTimer* controlsTimer = nullptr;
    bool controlsIdle = false;  // the controls timer stopped itself for want of work
    FramePlacer* framePlacer = nullptr;  // places the frame once it is known
    QPoint placeAt;                      // where the frame is put
    QSize frameExtra;                    // frame minus client size, last seen in a window
    QPointer<QScreen> watchedScreen;
    // Hidden on entering full screen, with their frames' places.
    struct ParkedWindow {
        QPointer<QWidget> window;
        QPoint frameAt;
    };
    std::vector<ParkedWindow> parkedWindows;
    bool answeringStop = false;  // a stop in the debugger leaves full screen
    bool fitPending = false;  // the start's size is checked again once the frame is known
    std::unique_ptr<TFormSettings> formSettings;
    SettingsApplied lastApplied;
    TFormJoy* formJoy = nullptr;
    TFormPrint* formPrint = nullptr;
    PrinterPaperLink* paperLink = nullptr;  // owned by the paper window
    bool mouseCursorHidden = false;
    void CreateTapeBrowser();
    void DestroyTapeBrowser();
    TFormTapeBrowser* tapeBrowser = nullptr;
    TFormEditTapeHeader* tapeHeaderEditor = nullptr;
};

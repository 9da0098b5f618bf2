#include "shell/FormMain.h"

#include "shell/help/FormAbout.h"
#include "shell/help/FormKeyMap.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/memrw/window/FormMemReadWrite.h"
#include "tools/poke/window/FormPoke.h"
#include "tools/tape/window/TapeBrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>


#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/Config.h"
#include "common/ShellSettings.h"
#include "common/Files.h"
#include "common/Lang.h"
#include "common/Paths.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/core/ChangeCodes.h"
#include "machine/pio/SystemPIO.h"
#include "machine/recording/RecordingSession.h"
#include "machine/sound/SoundDevices.h"
#include "machine/sound/SoundDriver.h"
#include "machine/sound/SoundLibrary.h"
#include "platform/KeyState.h"
#include "shell/CommandAnswers.h"
#include "shell/FirstStartPanel.h"
#include "shell/InstanceChannel.h"
#include "shell/KeyMap.h"
#include "shell/ScreenView.h"
#include "shell/StatusPictures.h"
#include "shell/romfolder/RomFolderAssistant.h"
#include "shell/settings/FormSettings.h"
#include "ui/ControlPictures.h"
#include "shell/recording/FormActionRecording.h"
#include "ui/LangWindows.h"
#include "ui/Prompts.h"
#include "ui/QtCommonUtils.h"
#include "ui/WindowPlacement.h"

int ApplicationTag = 0;

namespace {

using ControlPictures::Command;
using ControlPictures::CommandIcon;

std::string g_programDirOverride;

constexpr StatusPictures::Kind kImageLed = StatusPictures::Led;
constexpr StatusPictures::Kind kImageDiskTape = StatusPictures::DiskTape;

const char* const kSizeNames[3] = {"normal", "double", "triple"};

}  // namespace

void TFormMain::SetProgramDirOverride(const std::string& dir) { g_programDirOverride = dir; }

TFormMain::TFormMain(QWidget* parent) : TFormMain(DefaultPrompts(), parent) {}

TFormMain::TFormMain(Prompts& prompter, QWidget* parent) : QMainWindow(parent), prompts(&prompter) {
    setObjectName("FormMain");
    setWindowTitle("Orvik");
    owner = std::make_unique<MachineOwner>();
    view.reset(NewView(this));
    CreateControls();
    CreateSettingsWindow();

    InitCommonUtils(this);
    if (!g_programDirOverride.empty()) SetAppDir(g_programDirOverride);

    ApplicationTag = kStartupOk;
    const int opened = xmlDoc.Open(AppDir() + "Orvik.xml", VersionString);
    if (opened == ConfigDocument::OpenUnreadable)
        ApplicationTag = kConfigUnreadable;
    else if (opened == ConfigDocument::OpenVersionMismatch)
        ApplicationTag = kVersionMismatch;
    else if (!Inp32 || !Out32)
        ApplicationTag = kPortIoMissing;

    if (ApplicationTag < 0) {
        xmlDoc.Deactivate();
        ConfigRoot = pugi::xml_node();
        firstShowPending = false;
        owner->StartClosing();
        return;
    }
    ConfigRoot = xmlDoc.Root();
    SetKeptRomsReader([] { return KeptMonitorRoms(ConfigRoot); });
    firstShowPending = true;
    // The sound library starts when a device is listed or opened.
    owner->SetView(&ViewLink());
    auto* answers = new CommandAnswers(this);
    owner->SetAnswerPoster([answers](std::function<void()> answer) { answers->Post(std::move(answer)); });
    CreatePeripheralWindows();
    CreateTapeBrowser();
}

TFormMain::~TFormMain() {
    controlsTimer->stop();
    // The timers stop and their thread is joined before the windows and the
    // view that a tick may still use go.
    owner->Shutdown();
    DestroyTapeBrowser();
    owner->SetView(nullptr);
    DonePeripherals();
    prcSession.reset();  // lets go of the CPU before the parts go
    owner.reset();  // frees every machine part
    SoundLibraryDone();
    // The poke and memory windows write their settings when they go: before
    // the document is released.
    formPoke.reset();
    formMemReadWrite.reset();
    // The configuration document writes itself back when it is released;
    // while the error box can still be shown. After a quit signal nobody is
    // there to answer the box: standard error says it.
    const std::string configFile = xmlDoc.FileName();
    if (!xmlDoc.Release()) {
        std::fprintf(stderr, "Orvik: %s: %s\n", configFile.c_str(),
                     LangText("FormMain", "err.SaveConfig.Message").c_str());
        if (!closingOnSignal) prompts->ErrorKey(this, "FormMain", "err.SaveConfig");
    }
    DoneCommonUtils();
}

void TFormMain::CreateControls() {
    // A fixed-size window: title, system menu, minimise and close only, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFocusPolicy(Qt::StrongFocus);
    CreateRecordingSession();
    CreateDebugger();
    CreateMenusAndToolBar();

    // Screen and status panel.
    auto* central = new QWidget(this);
    central->setObjectName("Central");
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    screenView = new ScreenView(central);
    SetMainPicture(screenView);  // windows without a stored position open beside it or over it
    column->addWidget(screenView, 1);
    firstStart = new FirstStartPanel(*owner, screenView);
    connect(firstStart, &FirstStartPanel::Held, this, [this] {
        for (int mask : {1, 2, 4}) SetLed(mask, false);
    });
    connect(firstStart, &FirstStartPanel::Released, this, [this] {
        if (RunState() == 1) ResumeAfterReset();
    });
    connect(firstStart, &FirstStartPanel::RomFolderRequested, this, &TFormMain::FirstStartRomFolder);
    connect(firstStart, &FirstStartPanel::ModelSettingsRequested, this,
            [this] { MiSettingsClick(ActionNamed("MiModel")); });
    panel = new QWidget(central);
    panel->setObjectName("Panel");
    panel->setFixedHeight(kPanelHeight);
    column->addWidget(panel);
    setCentralWidget(central);

    imageModel = new QLabel(panel);
    imageModel->setObjectName("ImageModel");
    imageModel->setGeometry(4, 4, 48, 16);
    labelCpuUsage = new QLabel("0%", panel);
    labelCpuUsage->setObjectName("LabelCpuUsage");
    labelCpuUsage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelCpuUsage->resize(32, 16);
    imageSound = new QLabel(panel);
    imageSound->setObjectName("ImageSound");
    imageTape = new QLabel(panel);
    imageTape->setObjectName("ImageTape");
    imageDisk = new QLabel(panel);
    imageDisk->setObjectName("ImageDisk");
    static const char* const leds[3] = {"ImageLedYellow", "ImageLedRed", "ImageLedBlue"};
    for (int i = 0; i < 3; ++i) {
        imageLed[i] = new QLabel(panel);
        imageLed[i]->setObjectName(leds[i]);
    }
    imageLed[2]->setToolTip("All-RAM");
    for (QLabel* l : {imageSound, imageTape, imageDisk, imageLed[0], imageLed[1], imageLed[2]}) l->resize(16, 16);
    ShowImage(imageSound, kImageDiskTape, 0);
    ShowImage(imageTape, kImageDiskTape, 0);
    ShowImage(imageDisk, kImageDiskTape, 0);
    for (QLabel* l : imageLed) ShowImage(l, kImageLed, 0);

    controlsTimer = new QTimer(this);
    controlsTimer->setObjectName("TimerRefreshControls");
    controlsTimer->setInterval(kControlsIntervalMs);
    connect(controlsTimer, &QTimer::timeout, this, [this] { TimerRefreshControlsTimer(); });
    framePlacer = &FramePlacer::Of(this);
    commandLineTimer = new QTimer(this);
    commandLineTimer->setInterval(20);
    connect(commandLineTimer, &QTimer::timeout, this, [this] { CommandLineFileTick(); });

    // The owner's host key state is emptied whenever the program loses the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { ApplicationStateChanged(state); });
    ConnectScreenMouse();
}

QAction* TFormMain::ActionNamed(const char* name) const {
    for (QAction* a : actions())
        if (a->objectName() == QLatin1String(name)) return a;
    // A toolbar button that shows a menu item's action.
    if (toolBar)
        if (auto* button = toolBar->findChild<QToolButton*>(QLatin1String(name)))
            return button->defaultAction();
    return nullptr;
}

void TFormMain::ShowSoundImage(int index) { ShowImage(imageSound, kImageDiskTape, index); }

void TFormMain::ShowImage(QLabel* label, int kind, int index) {
    SetImageIndex(label, index);
    label->setPixmap(StatusPictures::Icon(static_cast<StatusPictures::Kind>(kind), index));
}

QString TFormMain::FormText(const char* key) const {
    return QString::fromStdString(LangText("FormMain", key));
}

void TFormMain::FirstStartRomFolder() {
    const int wasRunning = RunState();
    SetPause(1, 1);
    TFormSettings& settings = *formSettings;
    MachineSettings value;
    if (RunRomFolderAssistant(this, xmlDoc, value, *prompts, settings.KnownRoms())) {
        // The pages show the document again (so that the dialog's next OK
        // keeps what the assistant wrote), then as after the dialog's OK.
        ReloadSettingsPages(settings);
        ApplyChangedDocument(value);
        firstStart->Follow();
    }
    if (wasRunning == 0) SetPause(0, 1);
}

// ---- forwards --------------------------------------------------------------

MachineSettings TFormMain::DocumentSettings() const { return ReadMachineSettings(ConfigRoot, JoyDevices.get()); }

SettingsApplied TFormMain::ApplySettings(const MachineSettings& now, ForcedChanges forced) {
    SettingsApplied done = owner->ApplySettingsAsCommand(now, forced);
    lastApplied = done;
    WakeControls();  // a joystick or a disk unit may have come
    ReportDeviceFailures();
    RefreshKeyMap();  // the keyboard options may have changed
    return done;
}
// The machine pauses, runs and resets as a command on the emulation thread;
// the call returns once it has, and the view is told here.
void TFormMain::SetPause(int state, int alsoRefreshTimers) { owner->SetPause(state, alsoRefreshTimers); }
void TFormMain::ResetMachine(int stopRecordings) {
    if (stopRecordings == 1) StopRecordings();
    owner->ResetMachine(stopRecordings);
}

void TFormMain::RunStateChanged(int paused, bool alsoRefreshTimers) {
    SetImageIndex(tbtnRunPause, paused ? 4 : 5);
    tbtnRunPause->setIcon(CommandIcon(paused ? Command::Run : Command::Pause));
    miPaused->setChecked(paused != 0);
    if (formActionRecording) formActionRecording->SetPaused(paused != 0);
    if (alsoRefreshTimers) {
        controlsIdle = false;
        if (paused)
            controlsTimer->stop();
        else
            controlsTimer->start();
    }
}

// ---- life cycle ------------------------------------------------------------

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstShowPending) FormShow();
}

void TFormMain::FormShow() {
    if (!firstShowPending) return;
    tbtnTest->setVisible(false);
    if (instance) {
        instance->SetInstanceWindow(
            [this] {
                if (isMinimized()) showNormal();
                raise();
                activateWindow();
            },
            // Queued: a request that waited during start-up is opened only
            // once the machine is built and running, after the command line's file.
            [this](const QByteArray& name) {
                QMetaObject::invokeMethod(
                    this,
                    [this, path = name.toStdString()] {
                        if (commandLineWaits)
                            waitingOpens.push_back(path);
                        else
                            OnOpenFile(path);
                    },
                    Qt::QueuedConnection);
            });
    }

    ledState = 7;
    SetLed(1, false);
    SetLed(2, false);
    SetLed(4, false);
    ShowImage(imageDisk, kImageDiskTape, 0);
    ShowImage(imageTape, kImageDiskTape, 0);

    pugi::xml_node screenSection = ConfigSection("Screen");
    int size = 2;
    if (AttrEquals(screenSection, "size", "normal"))
        size = 0;
    else if (AttrEquals(screenSection, "size", "double"))
        size = 1;
    // A stored size (the shipped 300 % on the first start, say) that does not fit the
    // screen gives way to the largest that does; checked again with the real frame.
    size = FittingWindowSize(size, frameGeometry().size() - geometry().size());
    fitPending = true;
    miSize[size]->setChecked(true);
    SetScreenSize(size);
    // The sizes offered follow the screen the window is on.
    if (QWindow* w = windowHandle())
        connect(w, &QWindow::screenChanged, this, [this](QScreen* sc) { WatchScreen(sc); });
    WatchScreen(screen());

    int left = 0, top = 0;
    const QRect desk = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    ReadWindowPos(screenSection, left, top, frameGeometry().width(), frameGeometry().height(), desk.width(),
                  desk.height());
    PlaceFrame(left, top);
    savedLeft = left;
    savedTop = top;

    // The language first: a page or a device that reports a fault while the
    // machine is built shows its box with its texts.
    LoadLanguage(StoredShellSettings().language);
    RunStartSettings();
    // Stored breakpoints stop the machine from the start, as ones set in the window do.
    if (formDebugger) formDebugger->ReadBreakPoints();
    ResetMachine(1);

    miFocusPause->setChecked(ReadAttrBool(ConfigSection("General"), "pause-on-focus-lost", false));
    MiFocusPauseClick();

    firstShowPending = false;
    if (commandLineFile.empty()) {
        SetPause(0, 1);
        return;
    }
    // The command line's file opens once the window is placed, so that a box it
    // shows stands over the window (and a box left open does not keep the
    // window from its place); the machine runs after it.
    commandLineWaits = true;
    commandLineClock.start();
    commandLineTimer->start();
}

bool TFormMain::WindowPlaced() const {
    const QWindow* w = windowHandle();
    // The placer also ends its wait when no window manager frames the window.
    return isVisible() && w && w->isExposed() && !framePlacer->Placing();
}

void TFormMain::CommandLineFileTick() {
    if (!WindowPlaced() && commandLineClock.elapsed() < 5000) return;
    commandLineTimer->stop();
    OpenCommandLineFile();
}

void TFormMain::OpenCommandLineFile() {
    if (!commandLineWaits) return;
    commandLineWaits = false;
    if (!commandLineFile.empty()) {
        lastOpenedFile = QString::fromStdString(DisplayedPath(commandLineFile));
        ++openedFiles;
        OpenFileByName(commandLineFile);
    }
    const std::vector<std::string> handedOver = std::exchange(waitingOpens, {});
    for (const std::string& path : handedOver) OnOpenFile(path);
    SetPause(0, 1);
}

void TFormMain::OnOpenFile(const std::string& path) {
    if (path.empty()) return;
    lastOpenedFile = QString::fromStdString(DisplayedPath(path));
    ++openedFiles;
    OpenFileByName(path);
}

void TFormMain::MiExitClick() {
    // Closing is set by the close itself, once it goes ahead.
    close();
}

void TFormMain::CloseOnSignal() {
    closingOnSignal = true;
    // A dialog's own event loop ends first, as by Cancel; the close follows
    // from the loop below it, at the latest after a hundred tries.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this && signalCloseTries < 100) {
        ++signalCloseTries;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        QTimer::singleShot(10, this, &TFormMain::CloseOnSignal);
        return;
    }
    if (!close()) return;
    // The application ends with the window, also when another window would
    // not close (one that asks first); queued after the application's own
    // quit, which closes the other windows.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool TFormMain::ToStandardErrorOnSignal(const char* messageKey) const {
    if (!closingOnSignal) return false;
    std::fprintf(stderr, "Orvik: %s\n", LangText("FormMain", messageKey).c_str());
    return true;
}

void TFormMain::closeEvent(QCloseEvent* event) {
    if (!xmlDoc.Active()) {  // never started: nothing to store
        event->accept();
        return;
    }
    // The tape browser's edit mode refuses the user's close. A quit signal
    // leaves it as a No to its question does: nobody is there to answer.
    if (closingOnSignal && tapeBrowser && tapeBrowser->EditMode()) tapeBrowser->LeaveEditModeUnasked();
    if (tapeBrowser && tapeBrowser->EditMode()) {
        QApplication::beep();
        event->ignore();
        return;
    }
    owner->StartClosing();
    SetPause(1, 1);
    controlsIdle = false;
    controlsTimer->stop();
    StopRecordings();
    WriteAttrBool(ConfigSectionForWrite("General"), "pause-on-focus-lost", miFocusPause->isChecked() ? 1 : 0);
    pugi::xml_node screenSection = ConfigSectionForWrite("Screen");
    // The frame's position, the same one that the first showing restores.
    const QPoint at = inFullScreen ? QPoint(savedLeft, savedTop) : frameGeometry().topLeft();
    WriteAttrInt(screenSection, "x", at.x());
    WriteAttrInt(screenSection, "y", at.y());
    WriteAttrString(screenSection, "size", kSizeNames[windowSize]);
    StoreSettingsWindow();
    event->accept();
}

// ---- run state -------------------------------------------------------------

void TFormMain::TBtnRunPauseClick() {
    if (RunState() == 1 && DebuggerHoldsMachine()) {
        RunFromDebugger();
        return;
    }
    SetPause(RunState() ^ 1, 0);  // RunStateChanged sets the menu check
}

void TFormMain::TBtnResetClick() {
    SetPause(1, 1);
    ResetMachine(1);
    ResumeAfterReset();
}

void TFormMain::MiHardResetClick() {
    SetPause(1, 1);
    StopRecordings();
    // The whole machine built again on the stored model, nothing else changed.
    MachineSettings now = owner->Settings();
    now.model = DocumentSettings().model;
    ApplySettings(now, {.model = true});
    ResetMachine(1);
    ResumeAfterReset();
}

void TFormMain::ResumeAfterReset() {
    if (owner->StoppedInDebugger()) {
        // The debugger holds the machine: keep it stopped, refresh the window.
        owner->StartScreenTick();
        WakeControls();
        controlsTimer->start();
        MiDebuggerClick();
    } else {
        SetPause(0, 1);
    }
}

void TFormMain::MiFocusPauseClick() {
    focusHooked = miFocusPause->isChecked();
    focusParked = false;
}

void TFormMain::ApplicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive && owner) owner->KeyEvents().PostReleaseAll();
    if (!focusHooked || firstShowPending || owner->IsClosing()) return;
    // Only the change between active and not active counts: a second
    // inactive state (inactive, then hidden) must not park the paused state.
    const bool active = state == Qt::ApplicationActive;
    if (active == !focusParked) return;
    focusParked = !active;
    if (active)
        ApplActivate();
    else
        ApplDeactivate();
}

void TFormMain::ApplDeactivate() {
    ApplicationTag = RunState();
    SetPause(1, 0);
}

void TFormMain::ApplActivate() { SetPause(ApplicationTag, 0); }

void TFormMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && owner) owner->KeyEvents().PostReleaseAll();
    QMainWindow::changeEvent(event);
}

// ---- keys ------------------------------------------------------------------

bool TFormMain::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(e);
        MachineKey(key);
        if (PrcKeyEvent(key)) {
            e->accept();
            return true;
        }
        // F10 never reaches the menu bar.
        if (key->key() == Qt::Key_F10) {
            e->accept();
            return true;
        }
    }
    return QMainWindow::event(e);
}

void TFormMain::MachineKey(const QKeyEvent* key) {
    if (owner && UpdateKeyState(owner->KeyEvents(), key) && !key->isAutoRepeat()) owner->InputArrived();
}

// ---- window sizes ----------------------------------------------------------

void TFormMain::ScreenSizeClick(QAction* sender) {
    const int shown = owner->Window().ScreenSizeMode();
    if (!sender || shown < 0) return;
    const int size = sender->data().toInt();
    if (size < 0 || size > 3) return;
    // The group keeps the item checked; the check follows the size set.
    sender->setChecked(true);
    if (shown == size) {
        // Full screen chosen again goes back to the window.
        if (size == 3) LeaveFullScreen();
        return;
    }
    // A size whose window would not fit the screen is not offered.
    if (size < 3 && !WindowSizeFits(size)) {
        miSize[inFullScreen ? 3 : windowSize]->setChecked(true);
        return;
    }
    // The new size keeps the frame where the user has it (placed whole on
    // the screen); full screen comes back to it.
    if (!inFullScreen && !FramePlacing()) {
        savedLeft = frameGeometry().x();
        savedTop = frameGeometry().y();
    }
    if (size == 3) {
        if (StoredShellSettings().infoOnFullScreen)
            prompts->Information(this, FormText("text.FullScreen.Title"), FormText("text.FullScreen.Message"));
    }
    SetScreenSize(size);
}

// ---- status ----------------------------------------------------------------

void TFormMain::SetLed(int mask, bool lit) {
    int index = -1;
    if (mask == 1)
        index = 0;
    else if (mask == 2)
        index = 1;
    else if (mask == 4)
        index = 2;
    if (index < 0) return;
    if (lit) {
        if (ledState & mask) return;
        ledState |= mask;
        ShowImage(imageLed[index], kImageLed, mask);
    } else {
        if (!(ledState & mask)) return;
        ledState &= ~static_cast<uint32_t>(mask);
        ShowImage(imageLed[index], kImageLed, 0);
    }
}

void TFormMain::TimerRefreshControlsTimer() {
    if (owner->IsClosing()) return;
    const bool machineNeedsTick = owner->TimerRefreshControlsTimer();
    if ((soundTag & 0xFFFF) > 0 && --soundBlink <= 0) {
        soundTag ^= 0x10000;
        const int image = (soundTag & 0x10000) ? (soundTag & 0xFF) : ((soundTag >> 8) & 0xFF);
        ShowImage(imageSound, kImageDiskTape, image);
        soundBlink = 25;
    }
    PrcControlsTick();
    // Nothing to poll, blink or follow: the slices wake it when what it shows changes.
    if (!machineNeedsTick && (soundTag & 0xFFFF) == 0 && !(prcSession && prcSession->IsOpen()) &&
        !(tapeBrowser && tapeBrowser->isVisible())) {
        controlsTimer->stop();
        controlsIdle = true;
    }
}

bool TFormMain::ControlsTickOn() const { return controlsTimer->isActive() || controlsIdle; }

void TFormMain::WakeControls() {
    if (!controlsIdle) return;
    controlsIdle = false;
    controlsTimer->start();
}

// ---- sound -----------------------------------------------------------------

bool TFormMain::SoundOutputOpen() const {
    return owner && owner->Window().SoundOutputOpen();
}

void TFormMain::ShowMute(bool mute) {
    soundMuted = mute;
    // Without a stream nothing is heard whatever the setting: shown off, and
    // the toggle is off until a device opens.
    const bool on = !mute && SoundOutputOpen();
    SetImageIndex(tbtnSound, on ? 6 : 7);
    tbtnSound->setIcon(CommandIcon(on ? Command::SoundOn : Command::SoundOff));
    miSound->setChecked(on);
    FollowEnableRules();
}

void TFormMain::TBtnSoundClick(bool fromClick) {
    const bool mute = !soundMuted;
    bool applied = false;
    if (fromClick) {
        // A stored setting: handed to the owner as its settings with the new
        // mute, whose volume step mutes the driver and shows it; the document
        // follows its answer.
        MachineSettings now = owner->Settings();
        now.sound.mute = mute;
        const std::vector<int> codes = ApplySettings(now).codes;
        applied = std::ranges::find(codes, int(ChangeCode::Volumes)) != codes.end();
    }
    // Not from a click, or the settings held that mute already (set beside
    // them): the driver directly.
    if (!applied) {
        owner->SetMute(mute);
        ShowMute(mute);
    }
    ShowSettingsMute(mute);
}

bool TFormMain::AskSaveFile(const std::string& title, const std::string& filter, const std::string& ext,
                            std::string& path, FileKind kind) {
    path = StartFolder(kind);
    if (!prompts->SaveFile(title, filter, ext, true, path)) return false;
    NoteFile(kind, path);
    return true;
}

void TFormMain::MiRecordSoundClick() {
    MachineOwner::PauseHold hold(*owner, 0, MachineOwner::PauseHold::Always);
    RecordSound(!recordingWave);
}

void TFormMain::RecordSound(bool start) {
    if (start && !owner->Window().SoundOutputOpen()) {
        // The recording is taken from the sound output: without one there is
        // nothing to record, and the user is told why (no device on this
        // computer, or none open).
        const bool noDevice = owner->Settings().sound.deviceIndex == kSoundDeviceNone;
        const char* key = noDevice ? "err.NoSoundDevice" : "err.NoSoundOutput";
        prompts->Information(this, FormText((std::string(key) + ".Title").c_str()),
                             FormText((std::string(key) + ".Message").c_str()));
        return;
    }
    if (!start) {
        // A driver made anew meanwhile (new sound settings, a snapshot) has
        // finished the recording already; the menu still follows.
        if (!owner->StopWaveRecording() && !ToStandardErrorOnSignal("err.RecordSound.Message"))
            prompts->ErrorKey(this, "FormMain", "err.RecordSound");
        const QString caption = FormText("menuItem.MiRecordSound.Caption");
        miRecordSound->setText(caption.isEmpty() ? QString::fromUtf8("Zaznamenať zvuk...") : caption);
        recordingWave = false;
        soundTag = 0;
        ShowImage(imageSound, kImageDiskTape, 0);
        return;
    }
    std::string path;
    if (!AskSaveFile(LangText("FormMain", "text.CreateWaveDlg.Title"), LangText("FormMain", "text.CreateWaveDlg.Filter"),
                     "wav", path, FileKind::Wave))
        return;
    if (!owner->StartWaveRecording(path)) {
        prompts->ErrorKey(this, "FormMain", "err.RecordSound");
        return;
    }
    const QString caption = FormText("menuItem.MiRecordSoundEnd.Caption");
    miRecordSound->setText(caption.isEmpty() ? QString::fromUtf8("Ukončiť záznam zvuku") : caption);
    recordingWave = true;
    soundTag = kSoundTagWave;
    WakeControls();
    ShowImage(imageSound, kImageDiskTape, 12);
    soundBlink = 25;
}

void TFormMain::StopRecordings() {
    ClosePrc();
    if (recordingWave) RecordSound(false);
}

bool TFormMain::IsRecordingWave() const { return recordingWave; }

// ---- pictures and text -----------------------------------------------------

void TFormMain::MiPictureClipClick() {
    if (!owner->View().Built()) return;
    MachineOwner::PauseHold hold(*owner, 1, MachineOwner::PauseHold::Always);
    ScreenPicture picture;
    if (owner->CopyScreen(picture) && picture.width > 0 && picture.height > 0) {
        QImage image = QImage(picture.pixels.data(), picture.width, picture.height, picture.width,
                              QImage::Format_Indexed8)
                           .copy();
        image.setColorTable(ScreenView::ColorTable());
        QGuiApplication::clipboard()->setImage(image);
    }
}

void TFormMain::MiPictureBmpClick() {
    if (!owner->View().Built()) return;
    MachineOwner::PauseHold hold(*owner, 1, MachineOwner::PauseHold::Always);
    std::string path;
    if (AskSaveFile(LangText("FormMain", "text.SavePictureDlg.Title"),
                    LangText("FormMain", "text.SavePictureDlg.FilterBmp"), "bmp", path, FileKind::Picture) &&
        owner->SaveScreenBmp(path) != 0)
        prompts->ErrorKey(this, "FormMain", "err.SavePicture");
}

void TFormMain::MiInsertTextClick() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasText()) {
        // The machine's line end is a carriage return; host text ends lines
        // in LF or CR LF, and a bare LF would be dropped by the typing pump.
        QString text = data->text();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        text.replace(QChar(u'\n'), QChar(u'\r'));
        owner->InsertText(text.toStdU16String());
        return;
    }
    prompts->Information(this, FormText("err.InsertText.Title"), FormText("err.InsertText.Message"));
}

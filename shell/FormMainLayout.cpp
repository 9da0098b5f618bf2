// The main window's size and place: the window sizes and full screen (the
// menus, toolbar and status panel around the screen picture), the layout
// that fits the window to the picture, and the frame's position.
#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <utility>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "common/Config.h"
#include "machine/owner/MachineOwner.h"
#include "machine/owner/MachineSettings.h"
#include "machine/recording/RecordingSession.h"
#include "machine/screen/ScreenDAD85.h"
#include "shell/FormMain.h"
#include "shell/ScreenView.h"
#include "shell/recording/FormActionRecording.h"
#include "tools/debugger/window/FormDebugger.h"
#include "tools/tape/window/TapeBrowser.h"
#include "ui/WindowPlacement.h"

void TFormMain::PlaceFrame(int left, int top) {
    move(left, top);  // the frame's position, as the closing stores it
    // During the first showing the window is not mapped yet, and a window
    // manager takes that position for the client area's. Once the frame is
    // known the frame is put there again, kept whole on the available
    // screen; without a manager it never appears and the window is already
    // in place.
    placeAt = QPoint(left, top);
    framePlacer->Start({
        // The fixed size the layout asked for: the size the window system
        // reports may lag behind it under load.
        .target =
            [this](const QSize&) {
                const QSize client = minimumSize() == maximumSize() ? minimumSize() : size();
                return QRect(placeAt, client + frameExtra);
            },
        .framed = [this](const QSize& extra) { return FrameKnown(extra); },
        .ends = [this] { return inFullScreen; },
    });
}

bool TFormMain::FramePlacing() const { return framePlacer && framePlacer->Placing(); }

bool TFormMain::FrameKnown(const QSize& extra) {
    if (extra != frameExtra) {
        frameExtra = extra;
        FollowEnableRules();  // the window sizes whose frame fits the screen
    }
    if (!fitPending) return true;
    // The frame is known now: the start's size must let all of it show.
    fitPending = false;
    const int fit = FittingWindowSize(windowSize, extra);
    const QPoint at = FitFrame(placeAt, WindowSizeOf(fit, true) + extra, AvailableAreaAt(placeAt));
    savedLeft = at.x();
    savedTop = at.y();
    if (fit != windowSize) {
        miSize[fit]->setChecked(true);
        SetScreenSize(fit);  // places the frame again
        return false;
    }
    placeAt = at;  // room for the widest picture the model shows
    return true;
}

QRect TFormMain::AvailableAreaAt(const QPoint& at) const {
    QScreen* sc = QGuiApplication::screenAt(at);
    if (!sc) sc = screen();
    if (!sc) sc = QGuiApplication::primaryScreen();
    return sc ? sc->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool TFormMain::GetMonitorRect(int& left, int& top, int& width, int& height) {
    QScreen* sc = screen();
    if (!sc) sc = QGuiApplication::primaryScreen();
    if (!sc) return false;
    const QRect r = sc->geometry();
    left = r.x();
    top = r.y();
    width = r.width();
    height = r.height();
    return width > 0 && height > 0;
}

void TFormMain::SetMenusForFullScreen(bool full) {
    for (QMenu* m : {miFile, miView, miEmul, miTools, miHelp}) m->menuAction()->setVisible(!full);
    for (QMenu* m : {miFile, miTools, miHelp}) m->menuAction()->setEnabled(!full);
    FollowEnableRules();  // the File, Tools and Help items follow inFullScreen
}

void TFormMain::SetScreenSize(int size) {
    const bool screenTickOn = owner->StopScreenTick();
    const bool controlsOn = controlsTimer->isActive();
    controlsTimer->stop();
    screenView->SetScreen(owner->Window().Picture());
    const int before = owner->Window().ScreenSizeMode();
    if (size == 3 && before >= 0 && before <= 2) windowSize = before;
    owner->Window().SetScreenSizeMode(size, this);
    if (size == 3 && !owner->Window().ScreenFullScreen()) {
        owner->Window().SetScreenSizeMode(windowSize, this);
        miSize[windowSize]->setChecked(true);
        size = windowSize;
    }
    if (size == 3) {
        // The tool windows would stay over the picture.
        if (!inFullScreen) ParkToolWindows();
        inFullScreen = true;
        SetMenusForFullScreen(true);
        menuBar()->hide();
        toolBar->hide();
        panel->hide();
        screenView->SetFullScreen(true);
        // The fixed sizes of the window layout would keep the old area.
        for (QWidget* w : {static_cast<QWidget*>(screenView), centralWidget(), static_cast<QWidget*>(this)}) {
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        showFullScreen();
        // A window manager acts on the full-screen state; without one the
        // window covers the monitor by itself.
        int left = 0, top = 0, width = 0, height = 0;
        if (GetMonitorRect(left, top, width, height)) setGeometry(left, top, width, height);
        raise();
        activateWindow();
    } else {
        windowSize = size;
        const bool wasFull = inFullScreen;
        inFullScreen = false;
        screenView->SetFullScreen(false);
        SetMenusForFullScreen(false);
        menuBar()->show();
        toolBar->show();
        panel->show();
        if (wasFull) showNormal();
        UpdateWindowLayout();
        // The first showing places the window itself, after this.
        if (!firstShowPending) PlaceFrame(savedLeft, savedTop);
        BringBackToolWindows();
        raise();
        activateWindow();
    }
    PeripheralsFollowScreenSize();
    if (controlsOn) controlsTimer->start();
    if (screenTickOn) owner->StartScreenTick();
    screenView->update();
}

QSize TFormMain::WindowSizeOf(int size, bool widest) const {
    // The Consul 2717 switches to the wide picture; the others stay narrow.
    const bool wide = owner->Window().ScreenWide() ||
                      (widest && ReadCurrentModel(ConfigRoot) == kModelC2717);
    return QSize(ScreenDAD85::WidthOf(size, wide) + 1,
                 ScreenDAD85::HeightOf(size) + kPanelHeight + kToolBarHeight + menuBar()->sizeHint().height());
}

int TFormMain::FittingWindowSize(int wanted, QSize frameExtra) const {
    if (wanted < 0 || wanted > 2) wanted = 2;
    QScreen* sc = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!sc) return wanted;
    const QSize desk = sc->availableGeometry().size();
    for (int size = wanted; size > 0; --size) {
        const QSize whole = WindowSizeOf(size, true) + frameExtra;
        if (whole.width() <= desk.width() && whole.height() <= desk.height()) return size;
    }
    return 0;
}

QSize TFormMain::KnownFrameExtra() const {
    const QSize expected = ExpectedFrameExtra();
    return frameExtra.isValid() ? frameExtra : expected.isValid() ? expected : QSize(0, 0);
}

bool TFormMain::WindowSizeFits(int size) const {
    return size >= 0 && size <= 2 && FittingWindowSize(size, KnownFrameExtra()) == size;
}

QString TFormMain::WindowSizeHint() const {
    const QString hint = FormText("text.SizeDoesNotFit.Hint");
    return hint.isEmpty() ? QString::fromUtf8("Okno v tejto veľkosti sa na obrazovku nezmestí") : hint;
}

void TFormMain::WatchScreen(QScreen* sc) {
    if (sc == watchedScreen) return;
    if (watchedScreen) disconnect(watchedScreen, nullptr, this, nullptr);
    watchedScreen = sc;
    if (sc) connect(sc, &QScreen::availableGeometryChanged, this, [this] { FollowEnableRules(); });
    FollowEnableRules();
}

void TFormMain::LeaveFullScreen() {
    const int back = FittingWindowSize(windowSize, KnownFrameExtra());
    miSize[back]->setChecked(true);
    SetScreenSize(back);
}

void TFormMain::ParkToolWindows() {
    parkedWindows.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == this || !w->isVisible() || w->isModal()) continue;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) continue;
        parkedWindows.push_back({w, w->frameGeometry().topLeft()});
    }
    for (const ParkedWindow& p : parkedWindows) p.window->hide();
}

bool TFormMain::ToolWindowParked(const QWidget* window) const {
    for (const ParkedWindow& p : parkedWindows)
        if (p.window == window) return true;
    return false;
}

void TFormMain::BringBackToolWindows() {
    const std::vector<ParkedWindow> parked = std::exchange(parkedWindows, {});
    auto ofDebugger = [this](const QWidget* w) {
        for (const QObject* o = w; o; o = o->parent())
            if (o == formDebugger.get()) return true;
        return false;
    };
    // The debugger and its side windows come back while it holds the machine
    // (it hides itself when the machine runs); the recording window while a
    // recording is open; the tape browser while the model has a tape.
    auto wanted = [&](QWidget* w) {
        if (ofDebugger(w)) return answeringStop || DebuggerHoldsMachine();
        if (w == formActionRecording) return prcSession && prcSession->IsOpen();
        if (w == tapeBrowser) return tapeBrowser->Available();
        return true;
    };
    for (const ParkedWindow& p : parked) {
        QWidget* w = p.window;
        if (!w || !w->isHidden() || !wanted(w)) continue;  // gone, shown meanwhile, or done with
        w->show();
        PlaceWindowFrame(w, p.frameAt);
    }
    WakeControls();  // the tape browser follows the tape while shown
}

void TFormMain::UpdateWindowLayout() {
    const int mode = owner->Window().ScreenSizeMode();
    if (mode < 0 || inFullScreen) return;
    const int w = ScreenDAD85::WidthOf(mode, owner->Window().ScreenWide()) + 1;
    const int h = ScreenDAD85::HeightOf(mode);
    screenView->setFixedSize(w, h);
    centralWidget()->setFixedSize(w, h + kPanelHeight);
    if (QLayout* l = layout()) l->activate();
    setFixedSize(w, h + kPanelHeight + kToolBarHeight + menuBar()->sizeHint().height());
    labelCpuUsage->setText("0%");
    labelCpuUsage->move(w - 139 - (labelCpuUsage->width() - 22), 4);
    imageSound->move(w - 117, 4);
    imageTape->move(w - 99, 4);
    imageDisk->move(w - 81, 4);
    imageLed[0]->move(w - 59, 4);
    imageLed[1]->move(w - 41, 4);
    imageLed[2]->move(w - 23, 4);
    update();
}

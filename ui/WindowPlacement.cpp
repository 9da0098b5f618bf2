#include "ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

QSize g_frameExtra;  // frame width minus client width, and the same for heights

QRect AvailableArea(QWidget* window, const QPoint& at) {
    QScreen* s = QGuiApplication::screenAt(at);
    if (!s) s = window->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

bool Framed(const QWidget* w) { return w->isVisible() && w->frameGeometry() != w->geometry(); }

QPoint Corner(const QPoint& wanted, const QSize& frame, bool above) {
    return above ? QPoint(wanted.x(), wanted.y() - frame.height()) : wanted;
}

// Watches the window until its frame has stayed where it belongs for a few ticks.
class FramePlacer : public QObject {
public:
    static constexpr const char* kName = "FramePlacer";
    // wantedCorner: the frame's top-left corner, or with above its
    // bottom-left corner's point just below the frame.
    FramePlacer(QWidget* w, const QPoint& wantedCorner, bool above)
        : QObject(w), window(w), wanted(wantedCorner), above(above) {
        setObjectName(kName);
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        w->installEventFilter(this);
        Start();
    }
    void Retarget(const QPoint& wantedCorner, bool aboveIt) {
        wanted = wantedCorner;
        above = aboveIt;
        Start();
    }

protected:
    // A window placed while hidden is watched from its showing on; until
    // then nothing polls.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (pending && watched == window && event->type() == QEvent::Show) Start();
        return false;
    }

private:
    void Start() {
        pending = true;
        settled = 0;
        clock.restart();
        if (window && window->isVisible()) {
            if (!timer.isActive()) timer.start();
        } else {
            timer.stop();
        }
    }
    void Stop() {
        pending = false;
        timer.stop();
    }
    void Tick() {
        if (!window || clock.elapsed() > 5000 || (window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))) {
            Stop();
            return;
        }
        if (!window->isVisible()) {
            timer.stop();  // hidden again: the next showing starts it
            return;
        }
        if (!LearnFrame(window)) return;  // no manager, or the frame not known yet
        const QRect frame = window->frameGeometry();
        g_frameExtra = frame.size() - window->geometry().size();
        const QPoint corner = FitFrame(Corner(wanted, frame.size(), above), frame.size(), AvailableArea(window, wanted));
        if (frame.topLeft() != corner) {
            settled = 0;
            window->move(corner);
        } else if (++settled >= 5) {
            Stop();
        }
    }

    QPointer<QWidget> window;
    QPoint wanted;
    QTimer timer;
    QElapsedTimer clock;
    int settled = 0;
    bool above = false;
    bool pending = false;  // placed, and not yet settled or given up
};

void Place(QWidget* window, const QPoint& wanted, bool above) {
    if (!window) return;
    const QSize frame = ExpectedFrameSize(window);
    window->move(FitFrame(Corner(wanted, frame, above), frame, AvailableArea(window, wanted)));
    if (auto* placer = window->findChild<QObject*>(FramePlacer::kName, Qt::FindDirectChildrenOnly))
        static_cast<FramePlacer*>(placer)->Retarget(wanted, above);
    else
        new FramePlacer(window, wanted, above);
}

}  // namespace

QPoint FitFrame(const QPoint& wanted, const QSize& frame, const QRect& area) {
    int x = std::min(wanted.x(), area.left() + area.width() - frame.width());
    int y = std::min(wanted.y(), area.top() + area.height() - frame.height());
    x = std::max(x, area.left());
    y = std::max(y, area.top());
    return {x, y};
}

QSize ExpectedFrameExtra() { return g_frameExtra; }

QSize ExpectedFrameSize(QWidget* window) {
    if (Framed(window)) return window->frameGeometry().size();
    // A window never shown takes the size its layout asks for at its showing.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) window->adjustSize();
    return window->size() + g_frameExtra;
}

void PlaceWindowFrame(QWidget* window, const QPoint& wanted) { Place(window, wanted, false); }

void PlaceWindowFrameAbove(QWidget* window, const QPoint& below) { Place(window, below, true); }

bool LearnFrame(QWidget* window) {
    if (!window || !window->isVisible()) return false;
    if (Framed(window)) return true;
    QWindow* handle = window->windowHandle();
    if (!handle || handle->frameMargins().isNull()) return false;
    // The window's own move event has the widget read its frame again.
    QMoveEvent move(handle->position(), handle->position());
    QCoreApplication::sendEvent(handle, &move);
    return Framed(window);
}

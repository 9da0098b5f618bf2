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

// Watches the window until its frame has stayed where it belongs for a few ticks.
class FramePlacer : public QObject {
public:
    static constexpr const char* kName = "FramePlacer";
    FramePlacer(QWidget* w, const QPoint& wantedCorner) : QObject(w), window(w), wanted(wantedCorner) {
        setObjectName(kName);
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
        w->installEventFilter(this);
        Start();
    }
    void Retarget(const QPoint& wantedCorner) {
        wanted = wantedCorner;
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
        const QPoint corner = FitFrame(wanted, frame.size(), AvailableArea(window, wanted));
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
    bool pending = false;  // placed, and not yet settled or given up
};

}  // namespace

QPoint FitFrame(const QPoint& wanted, const QSize& frame, const QRect& area) {
    int x = std::min(wanted.x(), area.left() + area.width() - frame.width());
    int y = std::min(wanted.y(), area.top() + area.height() - frame.height());
    x = std::max(x, area.left());
    y = std::max(y, area.top());
    return {x, y};
}

QSize ExpectedFrameExtra() { return g_frameExtra; }

void PlaceWindowFrame(QWidget* window, const QPoint& wanted) {
    if (!window) return;
    QSize frame = window->frameGeometry().size();
    if (!Framed(window)) frame = window->size() + g_frameExtra;
    window->move(FitFrame(wanted, frame, AvailableArea(window, wanted)));
    if (auto* placer = window->findChild<QObject*>(FramePlacer::kName, Qt::FindDirectChildrenOnly))
        static_cast<FramePlacer*>(placer)->Retarget(wanted);
    else
        new FramePlacer(window, wanted);
}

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

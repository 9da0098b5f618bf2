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
#include <functional>
#include <utility>

#include "common/Config.h"

namespace {

constexpr const char* kPlacerName = "FramePlacer";
QSize g_frameExtra;  // frame width minus client width, and the same for heights
QPointer<QWidget> g_mainPicture;

// Where the frame's top-left corner belongs, for a frame of the size given.
using Target = std::function<QPoint(const QSize&)>;

QRect AvailableArea(QWidget* window, const QPoint& at) {
    QScreen* s = QGuiApplication::screenAt(at);
    if (!s) s = window->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A frame the manager is still making can be seen around the client: its
// window starts a pixel square. Only one that holds the client area counts.
bool Framed(const QWidget* w) {
    if (!w->isVisible()) return false;
    const QRect frame = w->frameGeometry(), client = w->geometry();
    return frame != client && frame.contains(client);
}

void Place(QWidget* window, Target wanted) {
    if (!window) return;
    const QSize frame = ExpectedFrameSize(window);
    const QPoint at = wanted(frame);
    window->move(FitFrame(at, frame, AvailableArea(window, at)));
    FramePlacer::Of(window).Start({
        .target = [wanted = std::move(wanted)](const QSize& size) { return QRect(wanted(size), size); },
        .framed =
            [](const QSize& extra) {
                g_frameExtra = extra;
                return true;
            },
        .ends = {},
    });
}

}  // namespace

FramePlacer& FramePlacer::Of(QWidget* window) {
    if (auto* placer = window->findChild<QObject*>(kPlacerName, Qt::FindDirectChildrenOnly))
        return *static_cast<FramePlacer*>(placer);
    return *new FramePlacer(window);
}

FramePlacer::FramePlacer(QWidget* w) : QObject(w), window(w) {
    setObjectName(kPlacerName);
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [this] { Tick(); });
    w->installEventFilter(this);
}

void FramePlacer::Start(FramePlacing placing) {
    how = std::move(placing);
    pending = true;
    exposed = false;
    framed = false;
    settled = 0;
    unframed = 0;
    timer.stop();
    Wake();
}

bool FramePlacer::Placing() const {
    const QWindow* w = window ? window->windowHandle() : nullptr;
    return pending && (!w || !w->isExposed() || (timer.isActive() && (framed || unframed < 5)));
}

// A window placed while hidden is watched from its showing on; until then
// nothing polls.
bool FramePlacer::eventFilter(QObject* watched, QEvent* event) {
    if (!pending) return false;
    const QEvent::Type type = event->type();
    if (watched == window && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) Wake();
    if (handle && watched == handle && type == QEvent::Expose) Wake();
    return false;
}

void FramePlacer::Wake() {
    if (!window || !window->isVisible()) return;
    if (!handle && window->windowHandle()) {
        handle = window->windowHandle();
        handle->installEventFilter(this);
    }
    if (!timer.isActive()) timer.start();
}

void FramePlacer::Stop() {
    pending = false;
    timer.stop();
}

void FramePlacer::Tick() {
    const bool ends = !window || (how.ends ? how.ends()
                                           : (window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized)) != 0);
    if (ends) {
        Stop();
        return;
    }
    const QWindow* w = window->windowHandle();
    if (!window->isVisible() || !w || !w->isExposed()) {
        timer.stop();  // its showing or exposure starts it again
        return;
    }
    if (!exposed) {
        exposed = true;
        clock.restart();
    }
    if (!LearnFrame(window)) {
        // No manager (the move placed it), or the frame extents come after
        // the exposure: waited for 5 s from it.
        ++unframed;
        if (clock.elapsed() > 5000) timer.stop();  // a move wakes it
        return;
    }
    // Moves the manager does not follow are given up some time after the frame came.
    if (!framed) {
        framed = true;
        clock.restart();
    } else if (clock.elapsed() > 5000) {
        Stop();
        return;
    }
    const QRect frame = window->frameGeometry();
    // A copy: the hook may start placing anew, replacing it.
    if (const auto told = how.framed; told && !told(frame.size() - window->geometry().size())) return;
    if (!window) return;
    const QRect wanted = how.target(frame.size());
    const QPoint corner = FitFrame(wanted.topLeft(), wanted.size(), AvailableArea(window, wanted.topLeft()));
    if (frame.topLeft() != corner) {
        settled = 0;
        window->move(corner);
    } else if (++settled >= 5) {
        Stop();
    }
}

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

void PlaceWindowFrame(QWidget* window, const QPoint& wanted) {
    Place(window, [wanted](const QSize&) { return wanted; });
}

void PlaceWindowFrameAbove(QWidget* window, const QPoint& below) {
    Place(window, [below](const QSize& frame) { return QPoint(below.x(), below.y() - frame.height()); });
}

void SetMainPicture(QWidget* picture) { g_mainPicture = picture; }

QPoint DefaultFrameCorner(const QSize& frame, OpenPlace place) {
    QWidget* picture = g_mainPicture;
    QWidget* main = picture ? picture->window() : nullptr;
    if (!main || !main->isVisible() || main->isMinimized()) {
        QScreen* s = QGuiApplication::primaryScreen();
        const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
        return FitFrame(area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2),
                        frame, area);
    }
    const QRect mainFrame = main->frameGeometry();
    const QRect area = AvailableArea(main, mainFrame.center());
    if (place == OpenPlace::Beside && frame.height() <= area.height()) {
        for (const int left : {mainFrame.left() + mainFrame.width(), mainFrame.left() - frame.width()})
            if (left >= area.left() && left + frame.width() <= area.left() + area.width())
                return FitFrame(QPoint(left, mainFrame.top()), frame, area);
    }
    // Centred over the picture, its top not above the picture's: the menus
    // and the toolbar lie above it.
    const QRect shown(picture->mapToGlobal(QPoint(0, 0)), picture->size());
    const QPoint centred(shown.left() + (shown.width() - frame.width()) / 2,
                         std::max(shown.top(), shown.top() + (shown.height() - frame.height()) / 2));
    return FitFrame(centred, frame, area);
}

void PlaceWindowFrameDefault(QWidget* window, OpenPlace place) {
    Place(window, [place](const QSize& frame) { return DefaultFrameCorner(frame, place); });
}

void PlaceStoredOrDefault(QWidget* window, pugi::xml_node element, OpenPlace place) {
    if (!window) return;
    if (!HasWindowPos(element)) {
        PlaceWindowFrameDefault(window, place);
        return;
    }
    const QSize frame = ExpectedFrameSize(window);
    QScreen* s = QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
    int left = 0, top = 0;
    ReadWindowPos(element, left, top, frame.width(), frame.height(), area.left() + area.width(),
                  area.top() + area.height());
    PlaceWindowFrame(window, QPoint(left, top));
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

#include "ui/WindowPlacement.h"

#include <QApplication>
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
#include <cstdlib>
#include <functional>
#include <optional>
#include <utility>

#include "common/Config.h"

namespace {

constexpr const char* kPlacerName = "FramePlacer";
QSize g_frameExtra;  // frame width minus client width, and the same for heights
QPointer<QWidget> g_mainPicture;

// Where the frame's top-left corner belongs, for a frame of the size given.
using Target = std::function<QPoint(const QSize&)>;

QRect AvailableArea(const QWidget* window, const QPoint& at) {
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

// shrinks: a frame larger than the screen is made as large as the screen
// (as far as the window's minimum size lets it).
void Place(QWidget* window, Target wanted, bool shrinks = false) {
    if (!window) return;
    const QSize frame = ExpectedFrameSize(window);
    const QPoint at = wanted(frame);
    const QRect area = AvailableArea(window, at);
    if (shrinks && (frame.width() > area.width() || frame.height() > area.height()))
        window->resize(frame.boundedTo(area.size()) - (frame - window->size()));
    window->move(FitFrame(at, frame, area));
    FramePlacer::Of(window).Start({
        .target = [wanted = std::move(wanted)](const QSize& size) { return QRect(wanted(size), size); },
        .framed =
            [](const QSize& extra) {
                g_frameExtra = extra;
                return true;
            },
        .ends = {},
        .shrinks = shrinks,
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
    const QRect area = AvailableArea(window, wanted.topLeft());
    if (how.shrinks && (frame.width() > area.width() || frame.height() > area.height())) {
        const QSize client = frame.size().boundedTo(area.size()) - (frame.size() - window->size());
        if (client != window->size() && client.expandedTo(window->minimumSize()) != window->size()) {
            settled = 0;
            window->resize(client);
            return;  // placed with the new frame on the next tick
        }
    }
    const QPoint corner = FitFrame(wanted.topLeft(), wanted.size(), area);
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

namespace {

// The main window while it is shown, else none.
QWidget* MainWindow() {
    QWidget* picture = g_mainPicture;
    QWidget* main = picture ? picture->window() : nullptr;
    return main && main->isVisible() && !main->isMinimized() ? main : nullptr;
}

QRect FrameOf(const QWidget* w) { return Framed(w) ? w->frameGeometry() : QRect(w->pos(), w->size() + g_frameExtra); }

// The shown windows other than the main window and self: their frames, and
// their title bars in bars.
std::vector<QRect> OtherWindowFrames(const QWidget* self, const QWidget* main, std::vector<QRect>& bars) {
    std::vector<QRect> frames;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == self || w == main || !w->isVisible() || w->isMinimized() || w->testAttribute(Qt::WA_DontShowOnScreen))
            continue;
        const Qt::WindowType type = w->windowType();
        if (type != Qt::Window && type != Qt::Tool && type != Qt::Dialog) continue;
        const QRect frame = FrameOf(w);
        frames.push_back(frame);
        const int title = Framed(w) ? w->geometry().top() - frame.top() : g_frameExtra.height();
        if (title > 0) bars.emplace_back(frame.left(), frame.top(), frame.width(), title);
    }
    return frames;
}

// The position stored in the element as it stands: written on another
// screen it may lie partly or wholly off this one.
QPoint StoredCorner(pugi::xml_node element) { return {ReadAttrInt(element, "x", 0), ReadAttrInt(element, "y", 0)}; }

// The main window's title bar, menus and toolbar: its frame above the picture.
QRect MainBars(const QWidget* main) {
    const QRect frame = main->frameGeometry();
    const QWidget* picture = g_mainPicture;
    const int pictureTop = picture ? picture->mapToGlobal(QPoint(0, 0)).y() : frame.top();
    return QRect(frame.topLeft(), QPoint(frame.right(), std::max(frame.top(), pictureTop - 1)));
}

// Whether a frame there lies wholly on the available area of the screen the
// main window is on (none shown: the screen at the frame) and clear of the
// main window's bars.
bool KeptPlaceFits(const QRect& frame) {
    const QWidget* main = MainWindow();
    if (!main) {
        QScreen* s = QGuiApplication::screenAt(frame.topLeft());
        return s && s->availableGeometry().contains(frame);
    }
    return AvailableArea(main, main->frameGeometry().center()).contains(frame) && !frame.intersects(MainBars(main));
}

qint64 Covered(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

}  // namespace

QPoint ToolFrameCorner(const QSize& frame, const QRect& area, const QRect& main, const std::vector<QRect>& bars,
                       const std::vector<QRect>& others) {
    // The places: beside the main window and each other window, below each
    // bar, at the area's edges, in each combination of the two axes.
    std::vector<int> xs = {main.right() + 1, main.left() - frame.width(), main.left(), area.left(),
                           area.right() + 1 - frame.width()};
    std::vector<int> ys = {main.top(), main.bottom() + 1, main.top() - frame.height(), area.top(),
                           area.bottom() + 1 - frame.height()};
    for (const QRect& o : others) {
        xs.insert(xs.end(), {o.right() + 1, o.left() - frame.width(), o.left()});
        ys.insert(ys.end(), {o.bottom() + 1, o.top() - frame.height(), o.top()});
    }
    for (const QRect& b : bars) ys.push_back(b.bottom() + 1);
    // Where no place leaves the other windows clear, the least of them and
    // of the main window together.
    struct Cost {
        qint64 bars;
        bool overOthers;
        qint64 covered, distance;
        auto operator<=>(const Cost&) const = default;
    };
    QPoint best;
    Cost least{};
    bool any = false;
    for (const int x : xs)
        for (const int y : ys) {
            const QPoint corner = FitFrame(QPoint(x, y), frame, area);
            const QRect r(corner, frame);
            Cost c{0, false, Covered(r, main),
                   qint64(std::abs(corner.x() - (main.right() + 1))) + std::abs(corner.y() - main.top())};
            for (const QRect& b : bars) c.bars += Covered(r, b);
            for (const QRect& o : others) {
                const qint64 over = Covered(r, o);
                c.overOthers = c.overOthers || over > 0;
                c.covered += over;
            }
            if (!any || c < least) {
                any = true;
                least = c;
                best = corner;
            }
        }
    return best;
}

QPoint DefaultFrameCorner(const QSize& frame, OpenPlace place, const QWidget* self) {
    QWidget* picture = g_mainPicture;
    QWidget* main = MainWindow();
    if (!main) {
        QScreen* s = QGuiApplication::primaryScreen();
        const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
        return FitFrame(area.topLeft() + QPoint((area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2),
                        frame, area);
    }
    const QRect mainFrame = main->frameGeometry();
    const QRect area = AvailableArea(main, mainFrame.center());
    // The menus and the toolbar lie above the picture.
    const QRect shown(picture->mapToGlobal(QPoint(0, 0)), picture->size());
    if (place == OpenPlace::Beside) {
        std::vector<QRect> bars = {MainBars(main)};
        const std::vector<QRect> others = OtherWindowFrames(self, main, bars);
        return ToolFrameCorner(frame, area, mainFrame, bars, others);
    }
    // Centred over the picture, its top not above the picture's.
    const QPoint centred(shown.left() + (shown.width() - frame.width()) / 2,
                         std::max(shown.top(), shown.top() + (shown.height() - frame.height()) / 2));
    return FitFrame(centred, frame, area);
}

void PlaceWindowFrameDefault(QWidget* window, OpenPlace place) {
    if (place == OpenPlace::OverPicture) {
        Place(window, [](const QSize& frame) { return DefaultFrameCorner(frame, OpenPlace::OverPicture); });
        return;
    }
    // Worked out once for each frame size: the windows it keeps clear of
    // may be placing themselves meanwhile.
    Place(window, [self = QPointer<QWidget>(window), size = QSize(), corner = QPoint()](const QSize& frame) mutable {
        if (frame != size) {
            size = frame;
            corner = DefaultFrameCorner(frame, OpenPlace::Beside, self);
        }
        return corner;
    });
}

void DialogPlace::Open(QWidget* dialog, pugi::xml_node stored) {
    if (!dialog) return;
    if (!opened) {
        opened = true;
        if (stored && HasWindowPos(stored)) {
            mode = Mode::Stored;
            corner = StoredCorner(stored);
        }
    }
    Place(dialog, [place = *this](const QSize& frame) { return place.Wanted(frame); });
}

std::optional<QPoint> DialogPlace::Kept(const QSize& frame) const {
    const QWidget* main = MainWindow();
    QPoint kept;
    switch (mode) {
        case Mode::Stored: kept = corner; break;
        case Mode::Offset:
            if (!main) return std::nullopt;
            kept = main->pos() + corner;
            break;
        case Mode::Centred: return std::nullopt;
    }
    // Off the main window's screen or over its bars (a place kept from
    // another screen, say), it gives way to the centred place.
    if (!KeptPlaceFits(QRect(kept, frame))) return std::nullopt;
    return kept;
}

QPoint DialogPlace::Wanted(const QSize& frame) const {
    if (const std::optional<QPoint> kept = Kept(frame)) return *kept;
    return DefaultFrameCorner(frame, OpenPlace::OverPicture);
}

void DialogPlace::Closed(const QWidget* dialog) {
    const QWidget* main = MainWindow();
    // A dialog never framed (not shown, or no window manager) says nothing.
    if (!dialog || !main || dialog->frameGeometry() == dialog->geometry()) return;
    const QRect frame = dialog->frameGeometry();
    const std::optional<QPoint> kept = Kept(frame.size());
    const QPoint wanted = Wanted(frame.size());
    const bool moved = frame.topLeft() != FitFrame(wanted, frame.size(), AvailableArea(main, wanted));
    // A place the user chose, or a stored one that was taken, stays where it
    // is beside the main window; a stored one not taken is forgotten.
    if (moved || (mode == Mode::Stored && kept)) {
        mode = Mode::Offset;
        corner = frame.topLeft() - main->pos();
    } else if (mode == Mode::Stored) {
        mode = Mode::Centred;
    }
}

void PlaceStoredOrDefault(QWidget* window, pugi::xml_node element, OpenPlace place) {
    if (!window) return;
    if (!HasWindowPos(element)) {
        PlaceWindowFrameDefault(window, place);
        return;
    }
    // Whole on the screen, the stored place is taken as it is; else the
    // frame is moved onto the screen (made smaller where it is larger),
    // and where that would put it over the main window's bars, it goes where
    // a window without a stored place goes.
    Place(
        window,
        [self = QPointer<QWidget>(window), stored = StoredCorner(element), place, size = QSize(),
         fallback = QPoint()](const QSize& frame) mutable -> QPoint {
            const QRect area = self ? AvailableArea(self, stored) : QRect(stored, frame);
            if (area.contains(QRect(stored, frame))) return stored;
            const QPoint moved = FitFrame(stored, frame, area);
            const QWidget* main = MainWindow();
            if (!main || !QRect(moved, frame).intersects(MainBars(main))) return moved;
            // Worked out once for each frame size, as for a window without a place.
            if (frame != size) {
                size = frame;
                fallback = DefaultFrameCorner(frame, place, self);
            }
            return fallback;
        },
        true);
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

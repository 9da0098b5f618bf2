#pragma once
// Placing a top-level window so that its whole frame, title bar included,
// lies on the screen's available area. Before the first showing the frame is
// not known and a window manager may take the position for the client
// area's; once the window is framed it is put where it belongs.
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include <pugixml.hpp>

class QWidget;
class QWindow;

// The frame's top-left corner for a frame of that size: the wanted corner
// moved just far enough that the frame fits the area (top and left edges win
// when the frame is larger than the area).
QPoint FitFrame(const QPoint& wanted, const QSize& frame, const QRect& area);

// Moves the window's frame to the wanted corner (desktop coordinates), kept
// on the screen; repeats the move once a window manager has framed the
// window, with the real frame size. Works before and after showing.
void PlaceWindowFrame(QWidget* window, const QPoint& wanted);

// The same with the frame's bottom edge just above below.y() and its left
// edge at below.x(): the frame's real height, once known, sets its top.
void PlaceWindowFrameAbove(QWidget* window, const QPoint& below);

// Where a window opens that has no stored position. A tool window (Beside)
// opens where it hides neither the main window's menus and toolbar nor
// another open window, beside the main window, where the screen has room,
// and keeps off the title bars where it can (ToolFrameCorner); a dialog
// (OverPicture) centred over the main window's picture, not higher than the
// picture's top, so that the menus and the toolbar above the picture stay
// in view where the screen has room. Always whole on the screen.
enum class OpenPlace { Beside, OverPicture };

// The main window's picture, that those places refer to (none or hidden:
// the screen's centre).
void SetMainPicture(QWidget* picture);

// The frame's top-left corner for a window whose frame has that size; self,
// the window to be placed, is not one of the windows a tool window keeps
// clear of.
QPoint DefaultFrameCorner(const QSize& frame, OpenPlace place, const QWidget* self = nullptr);

// A tool window's corner, for a frame of that size on the area, given the
// main window's frame, the bars to keep in view (the main window's title
// bar, menus and toolbar, the other windows' title bars) and the frames of
// the other open windows: of the places beside the main window, beside the
// other windows, below the bars and at the area's edges, the one that covers
// least of the bars; then one clear of the other windows, covering least of
// the main window, where there is one, else the one covering least of the
// other windows and the main window together; then the one nearest to the
// main window's right side.
QPoint ToolFrameCorner(const QSize& frame, const QRect& area, const QRect& main, const std::vector<QRect>& bars,
                       const std::vector<QRect>& others);

// Places the window's frame there, worked out again with the real frame
// once a window manager has framed the window.
void PlaceWindowFrameDefault(QWidget* window, OpenPlace place);

// The position stored in the element (x and y) when it keeps one
// (HasWindowPos), else the default place. A stored frame not wholly on the
// screen is moved onto it, and made smaller when larger than the screen;
// moved over the main window's title bar, menus or toolbar it opens at the
// default place instead.
void PlaceStoredOrDefault(QWidget* window, pugi::xml_node element, OpenPlace place);

// Where a dialog opens, kept between its openings (also for a dialog whose
// window is made anew for each use): centred over the main window's picture
// where the main window is now (OverPicture); once the user has moved it, at
// the same offset from the main window's frame. A position stored at the
// last exit is taken as it is at the first opening. A kept place (stored or
// offset) that would put the frame partly off the main window's screen or
// over the main window's title bar, menus or toolbar is not taken: the
// dialog opens centred.
class DialogPlace {
public:
    // Places the dialog for this opening (before or as it shows); stored: the
    // element of its stored position, read at the first opening.
    void Open(QWidget* dialog, pugi::xml_node stored = pugi::xml_node());
    // Takes where the dialog was as it closes (after it is hidden).
    void Closed(const QWidget* dialog);

private:
    enum class Mode { Centred, Stored, Offset };
    // Where the dialog goes for a frame of that size (area not yet applied).
    QPoint Wanted(const QSize& frame) const;
    // The kept place, when there is one and it may be taken.
    std::optional<QPoint> Kept(const QSize& frame) const;
    Mode mode = Mode::Centred;
    bool opened = false;
    QPoint corner;  // Stored: the stored position; Offset: from the main window's frame
};

// The size of the window's whole frame: the real one when it is framed, else
// the size the window takes at its showing with the frame edges expected.
QSize ExpectedFrameSize(QWidget* window);

// The frame edges of the last framed window placed here (none until then):
// what a window not yet framed is expected to get.
QSize ExpectedFrameExtra();

// Whether the window's frame is known, making the widget learn it where the
// window system knows it and the widget was not told: Qt tells a widget its
// frame only with a move or resize that comes after the manager's frame
// extents, and under load the extents may come last.
bool LearnFrame(QWidget* window);

// How a placer puts a window's frame where it belongs.
struct FramePlacing {
    // The frame's wanted place and size, for the size the frame has now; the
    // frame is kept whole on the available screen there.
    std::function<QRect(const QSize& frame)> target;
    // On each tick that knows the frame, before it is placed, with the frame's
    // edges (frame minus client size): false when it placed the window anew.
    std::function<bool(const QSize& extra)> framed;
    // Placing ends while this holds (none: while full screen or maximised).
    std::function<bool()> ends;
    // A frame larger than the available screen is made smaller to fit it.
    bool shrinks = false;
};

// Watches a window until its frame has stayed where it belongs for a few
// ticks. However long a window manager takes to map and frame the window,
// the ticks wait for it: they pause while the window is not exposed, and its
// exposure wakes them, as do its showing, moves and resizes; shown without a
// frame they go on for 5 s from the exposure, and moves the manager does not
// follow are given up 5 s after the frame came.
// Polled: Qt 6.4 tells nothing when the frame becomes known. QWindow has no
// signal for its frame margins, and the X11 plugin only marks them stale when
// the manager sets _NET_FRAME_EXTENTS; a Move event comes with the manager's
// moves but not with the frame extents alone.
class FramePlacer : public QObject {
public:
    // The window's placer, made on first use.
    static FramePlacer& Of(QWidget* window);
    // Placing starts (again) as asked, from the window's next tick on.
    void Start(FramePlacing how);
    // Still putting the frame where it belongs: the window is not shown yet,
    // or the frame is awaited (a window shown for a few ticks without one is
    // taken to have no manager) or settling.
    bool Placing() const;
    // The ticks run.
    bool Ticking() const { return timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FramePlacer(QWidget* window);
    void Wake();
    void Stop();
    void Tick();

    QPointer<QWidget> window;
    QPointer<QWindow> handle;
    FramePlacing how;
    QTimer timer;
    QElapsedTimer clock;  // from the window's exposure, then from its frame's coming
    int settled = 0;
    int unframed = 0;  // ticks shown without a frame
    bool exposed = false;
    bool framed = false;
    bool pending = false;  // placed, and not yet settled or given up
};

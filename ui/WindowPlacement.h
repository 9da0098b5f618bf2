#pragma once
// Placing a top-level window so that its whole frame, title bar included,
// lies on the screen's available area. Before the first showing the frame is
// not known and a window manager may take the position for the client
// area's; once the window is framed it is put where it belongs.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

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

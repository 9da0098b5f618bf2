#pragma once
// Placing a top-level window so that its whole frame, title bar included,
// lies on the screen's available area. Before the first showing the frame is
// not known and a window manager may take the position for the client
// area's; once the window is framed it is put where it belongs.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <pugixml.hpp>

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

// Where a window opens that has no stored position: beside the main window
// (right of it, else left of it) where its whole frame fits the screen there,
// else over the main window's picture; dialogs over the picture. Over the
// picture it is centred but not higher than the picture's top, so that the
// menus and the toolbar above the picture stay in view where the screen has
// room. Always whole on the screen.
enum class OpenPlace { Beside, OverPicture };

// The main window's picture, that those places refer to (none or hidden:
// the screen's centre).
void SetMainPicture(QWidget* picture);

// The frame's top-left corner for a window whose frame has that size.
QPoint DefaultFrameCorner(const QSize& frame, OpenPlace place);

// Places the window's frame there, worked out again with the real frame
// once a window manager has framed the window.
void PlaceWindowFrameDefault(QWidget* window, OpenPlace place);

// The position stored in the element (x and y, kept on the screen) when it
// keeps one (HasWindowPos), else the default place.
void PlaceStoredOrDefault(QWidget* window, pugi::xml_node element, OpenPlace place);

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

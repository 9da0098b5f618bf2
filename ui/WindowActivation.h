#pragma once
// Asking the X window manager to activate a window (EWMH _NET_ACTIVE_WINDOW).
// The manager answers its requests in turn, so this one is answered after
// those Qt made before it, and with the manager's own time: a focus change
// that Qt makes itself carries the time of the last event Qt has seen, and
// the X server drops it when the manager has meanwhile given the focus to
// another window at a later time.

class QWidget;

// Sends the request for window; false, with nothing sent, without an X
// window manager that supports it (the caller activates the window itself).
bool AskManagerToActivate(QWidget* window);

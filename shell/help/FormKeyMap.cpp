/*
 * A tool window that shows the keyboard picture. Dragging the picture moves the window, through
 * mouse events filtered from the label. SetChangeZy redraws the picture in its other variant.
 * Escape closes the window, and every other key press and release is passed to onMachineKey when
 * it is set.
 */
#include "shell/help/FormKeyMap.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

#include "shell/help/HelpPictures.h"
#include "ui/WindowPlacement.h"

TFormKeyMap::TFormKeyMap(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("FormKeyMap");
    setWindowTitle(QString::fromUtf8("Rozloženie klávesnice PMD-85 na PC klávesnici"));
    setFixedSize(820, 262);
    imageKeyboard = new QLabel(this);
    imageKeyboard->setObjectName("ImageKeyboard");
    imageKeyboard->setGeometry(0, 0, 820, 262);
    imageKeyboard->setPixmap(QPixmap::fromImage(DrawKeyboardPicture()));
    imageKeyboard->installEventFilter(this);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect desk = s->availableGeometry();
        // Centred on the primary screen's free area when made. For example, a 1920×1040 area at
        // 0,0 gives (550, 389).
        PlaceWindowFrame(this, QPoint(desk.left() + (desk.width() - width()) / 2, desk.top() + (desk.height() - height()) / 2));
    }
}

void TFormKeyMap::SetChangeZy(bool on) {
    // An unchanged value skips the redraw.
    if (on == changeZy) return;
    changeZy = on;
    imageKeyboard->setPixmap(QPixmap::fromImage(DrawKeyboardPicture(on)));
}

void TFormKeyMap::ImageKeyboardMouseDown(const QPoint& at) {
    dragging = true;
    // The label sits at 0,0, so this point is in both label and window coordinates.
    start = at;
}

void TFormKeyMap::ImageKeyboardMouseMove(const QPoint& at) {
    if (!dragging) return;
    // The pointer's position is relative to a window that has already moved, so moving by its
    // offset from the press point keeps the grabbed point under the pointer. For example, a press
    // at (100,50) and a move to (110,45) shifts the window by (+10,−5).
    move(x() + at.x() - start.x(), y() + at.y() - start.y());
}

void TFormKeyMap::ImageKeyboardMouseUp() { dragging = false; }

bool TFormKeyMap::eventFilter(QObject* watched, QEvent* event) {
    if (watched == imageKeyboard) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                ImageKeyboardMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint());
                // Consumed, so the label itself never handles these mouse events.
                return true;
            case QEvent::MouseMove:
                ImageKeyboardMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
                return true;
            case QEvent::MouseButtonRelease:
                ImageKeyboardMouseUp();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormKeyMap::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Keys reach the emulated machine even while this window has focus.
    if (onMachineKey) onMachineKey(event);
}

void TFormKeyMap::keyReleaseEvent(QKeyEvent* event) {
    if (onMachineKey) onMachineKey(event);
}

#pragma once
// The keyboard picture: a floating window showing which host key gives which
// key of the emulated keyboard; dragged by the picture itself. Escape closes
// it; the other keys typed over it are the emulated keyboard's.

#include <QWidget>

#include <functional>

class QLabel;

class TFormKeyMap : public QWidget {
    Q_OBJECT
public:
    explicit TFormKeyMap(QWidget* parent = nullptr);

    // Draws the picture for the keyboard's change-zy setting.
    void SetChangeZy(bool on);
    bool ChangeZy() const { return changeZy; }

    void ImageKeyboardMouseDown(const QPoint& at);
    void ImageKeyboardMouseMove(const QPoint& at);
    void ImageKeyboardMouseUp();

    // Where the keys typed over the picture go (the main window's keyboard).
    std::function<void(const QKeyEvent*)> onMachineKey;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QLabel* imageKeyboard = nullptr;
    bool dragging = false;
    bool changeZy = false;
    QPoint start;
};

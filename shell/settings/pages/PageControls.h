/*
 * Declares the Controls page: keyboard, the two joystick rows on K3 and K4, and the mouse. Loading
 * and reading go through the binding table of TSettingsPage.
 */
#pragma once
// Controls: keyboard, the joystick interfaces on K3/K4 and the mouse.
#include "shell/settings/pages/PageWidgets.h"
#include "shell/settings/pages/SettingsPage.h"

class QPushButton;

class TPageControls : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPageControls(PageShared& shared);
    void Load(const SettingsValue& v) override;
    void Read(SettingsValue& v) const override;
    void ShowJoystickTypes();

private:
    void CheckJoyClick(int row);
    void BtnJoyClick(int row);

    // True while CheckJoyClick is running, so the toggled signals from its own setChecked calls
    // return at once.
    bool joyGuard = false;
    QCheckBox* checkAZ = nullptr;
    QCheckBox* checkNumpad = nullptr;
    QCheckBox* checkExtMato = nullptr;
    QCheckBox* checkJoy[2] = {};
    QPushButton* btnJoy[2] = {};
    QLabel* lblJoyType[2] = {};
    QRadioButton* rbMouse[3] = {};
    QCheckBox* checkMouseHideCursor = nullptr;
};

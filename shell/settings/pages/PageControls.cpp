/*
 * Builds the Controls page: keyboard boxes, two joystick rows for K3 and K4, and the mouse radio
 * group. ShowTable and ReadTable walk a table that binds these controls to settings fields. Each
 * joystick box claims or frees its connector in the shared ConnectorTable when it toggles. It also
 * registers a switch-off callback, so a device on another page can take the connector away.
 */
#include "shell/settings/pages/PageControls.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/settings/pages/PageShared.h"

using namespace setpage;

TPageControls::TPageControls(PageShared& with)
    : TSettingsPage(with, "TabControl", "Ovládacie prvky", "Nastavenie klávesnice a joysticku...") {
    auto* col = new QVBoxLayout(this);
    QGroupBox* gbKey = Group(this, "GbKey", "Klávesnica ");
    auto* key = new QVBoxLayout(gbKey);
    checkAZ = Check(gbKey, "CheckAZ", "Vymeniť klávesy Y a Z");
    checkNumpad = Check(gbKey, "CheckNumpad", "Použiť numerickú klávesnicu");
    checkExtMato = Check(gbKey, "CheckExtMato", "Rozšírená emulácia riadiacich kláves (Maťo)");
    key->addWidget(checkAZ);
    key->addWidget(checkNumpad);
    key->addWidget(checkExtMato);
    col->addWidget(gbKey);
    QGroupBox* gbJoy = Group(this, "GbJoy", "Joystick 4004/482 ");
    auto* joy = new QGridLayout(gbJoy);
    // Parallel arrays indexed by row: 0 is K3 and 1 is K4.
    static const char* const checks[2] = {"CheckJoyK3", "CheckJoyK4"};
    static const char* const texts[2] = {"K3 - GPIO/0", "K4 - GPIO/1"};
    static const char* const btns[2] = {"BtnJoyK3", "BtnJoyK4"};
    static const char* const lbls[2] = {"LblJoyTypeK3", "LblJoyTypeK4"};
    for (int r = 0; r < 2; ++r) {
        checkJoy[r] = Check(gbJoy, checks[r], texts[r]);
        // toggled fires for changes made by code as well as by the user, so loading also goes
        // through CheckJoyClick.
        connect(checkJoy[r], &QCheckBox::toggled, this, [this, r] { CheckJoyClick(r); });
        btnJoy[r] = Named(new QPushButton(U("Nastaviť..."), gbJoy), btns[r]);
        // The set-up button is enabled only while its row is checked.
        btnJoy[r]->setEnabled(false);
        connect(btnJoy[r], &QPushButton::clicked, this, [this, r] { BtnJoyClick(r); });
        lblJoyType[r] = DynamicLabel(gbJoy, lbls[r], "...");
        joy->addWidget(checkJoy[r], r, 0);
        joy->addWidget(btnJoy[r], r, 1);
        joy->addWidget(lblJoyType[r], r, 2);
        // Registered under the box's name, which is the same name the connector rules use.
        shared.AddSwitchOff(checks[r], [this, r] { SwitchOff(checkJoy[r]); });
    }
    col->addWidget(gbJoy);
    QGroupBox* gbMouse = Group(this, "GbMouse", "Myš");
    auto* mouse = new QVBoxLayout(gbMouse);
    rbMouse[0] = Radio(gbMouse, "RbMouseNone", "Žiadna");
    rbMouse[1] = Radio(gbMouse, "RbMouse602", "Myš 602");
    rbMouse[2] = Radio(gbMouse, "RbMousePoly8", "Myš Poly-08");
    for (QRadioButton* r : rbMouse) mouse->addWidget(r);
    checkMouseHideCursor = Check(gbMouse, "CheckMouseHideCursor", "Skrývať systémový kurzor myši");
    mouse->addWidget(checkMouseHideCursor);
    col->addWidget(gbMouse);
    col->addStretch(1);

    table = {
        Flag("CheckAZ", [](auto& v) -> auto& { return v.machine.keyboard.changeZy; }),
        Flag("CheckNumpad", [](auto& v) -> auto& { return v.machine.keyboard.useNumpad; }),
        Flag("CheckExtMato", [](auto& v) -> auto& { return v.machine.keyboard.matoCtrl; }),
        Flag("CheckMouseHideCursor", [](auto& v) -> auto& { return v.machine.mouse.hideCursor; }),
        // None of the three may be checked.
        Choice({"RbMouseNone", "RbMouse602", "RbMousePoly8"}, [](auto& v) -> auto& { return v.machine.mouse.type; },
               [this](int type) {
                   // With auto-exclusion off, all three buttons can be unchecked when the stored
                   // type is not 0..2. Auto-exclusion is turned back on afterwards.
                   for (QRadioButton* r : rbMouse) r->setAutoExclusive(false);
                   for (int i = 0; i < 3; ++i) rbMouse[i]->setChecked(type == i);
                   for (QRadioButton* r : rbMouse) r->setAutoExclusive(true);
               }),
    };
    for (int r = 0; r < 2; ++r)
        table.push_back(Flag(checks[r], [r](auto& v) -> auto& { return v.machine.joystick.connected[size_t(r)]; },
                             [this, r](int on) {
                                 // When the box already has the loaded state, setChecked emits no
                                 // toggled, so CheckJoyClick is called directly to bring the
                                 // connector table in line. The button then follows the box, which
                                 // the connector check may have unchecked.
                                 if (checkJoy[r]->isChecked() == bool(on)) CheckJoyClick(r);
                                 checkJoy[r]->setChecked(on);
                                 btnJoy[r]->setEnabled(checkJoy[r]->isChecked());
                             }));
}

void TPageControls::Load(const SettingsValue& v) { ShowTable(*this, table, v); }

void TPageControls::CheckJoyClick(int row) {
    // Stops re-entry when this method's own setChecked(false) emits toggled again.
    if (joyGuard) return;
    joyGuard = true;
    ConnectorTable& connectors = shared.connectors;
    const int connector = row == 0 ? kK3 : kK4;
    if (!checkJoy[row]->isChecked()) {
        // An unchecked box frees the connector only if a joystick holds it, so another device's
        // claim is left alone.
        if (connectors.Occupant(connector) == Device::Joystick) connectors.Free(connector);
    } else if (connectors.Occupant(connector) != Device::Joystick) {
        // A refused connector unchecks the box and disables its button.
        if (shared.CheckConnector(connector)) {
            connectors.Set(connector, Device::Joystick);
        } else {
            checkJoy[row]->setChecked(false);
            btnJoy[row]->setEnabled(false);
            joyGuard = false;
            return;
        }
    }
    btnJoy[row]->setEnabled(checkJoy[row]->isChecked());
    joyGuard = false;
}

void TPageControls::BtnJoyClick(int row) {
    // The joystick set-up dialog is not part of the program yet.
    if (!shared.RunJoystickSetup(row)) return;
    // row & 1 keeps the label index within 0..1.
    if (auto text = shared.JoystickText(row)) lblJoyType[row & 1]->setText(*text);
}

void TPageControls::ShowJoystickTypes() {
    for (int r = 0; r < 2; ++r)
        if (auto text = shared.JoystickText(r)) lblJoyType[r]->setText(*text);
}

void TPageControls::Read(SettingsValue& v) const {
    ReadTable(*this, table, v);
    // Rows edited in the joystick set-up dialog count as a change.
    if (shared.joystickChanged) v.forced.joystick = true;
}

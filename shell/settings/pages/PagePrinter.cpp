/*
 * Builds the Printer page, which has four printer kind radios, the on-LPT box, and a Centronics
 * group with connector, data and mode controls. The kind radios keep shared.connectors consistent:
 * BT100 claims K3, XY 41xx claims K4, and the Centronics printer claims the connector in its
 * combo. When a connector cannot be had, the radio falls back to whatever the connectors still
 * hold. The kind handlers finish in CbPrtCentronicsClick, called either directly or through the
 * radio they check, and it enables the Centronics controls and the on-LPT box for the current
 * kind. Load keeps the printer settings that the on-LPT probe uses.
 */
#include "shell/settings/pages/PagePrinter.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QVBoxLayout>

#include "common/Lang.h"
#include "machine/owner/MachineSettings.h"
#include "platform/ParPort.h"
#include "shell/settings/pages/PageShared.h"

using namespace setpage;

TPagePrinter::TPagePrinter(PageShared& with)
    : TSettingsPage(with, "TabPrinter", "Tlačiarne a plotre", "Nastavenie tlačiarní a plotrov") {
    QWidget* page = this;
    auto* col = new QVBoxLayout(page);
    // The group keeps exactly one kind checked, so toggled fires both for the kind being left and
    // for the one being chosen.
    auto* kinds = new QButtonGroup(page);
    rbPrtNone = Radio(page, "RbPrtNone", "Žiadna");
    rbPrtBt100 = Radio(page, "RbPrtBt100", "Tlačiareň  BT100");
    rbPrtXY41xx = Radio(page, "RbPrtXY41xx", "Grafická jednotka  XY 41xx");
    cbPrtCentronics = Radio(page, "CbPrtCentronics", "Tlačiareň s rozhraním CENTRONICS");
    rbPrtNone->setChecked(true);
    // Under "RbPrtNone", shared gets a callback that marks the page touched and checks None.
    shared.AddSwitchOff("RbPrtNone", [this] {
        touched = true;
        rbPrtNone->setChecked(true);
    });
    rbPrtXY41xx->setEnabled(false);
    cbPrtCentronics->setEnabled(false);
    for (QRadioButton* r : {rbPrtNone, rbPrtBt100, rbPrtXY41xx, cbPrtCentronics}) {
        kinds->addButton(r);
        col->addWidget(r);
    }
    connect(rbPrtNone, &QRadioButton::toggled, this, [this](bool on) { if (on) RbPrtNoneClick(); });
    connect(rbPrtBt100, &QRadioButton::toggled, this, [this](bool on) { if (on) RbPrtBt100Click(); });
    connect(rbPrtXY41xx, &QRadioButton::toggled, this, [this](bool on) { if (on) RbPrtXY41xxClick(); });
    // This lambda has no bool parameter, so it runs on both check and uncheck, which disables the
    // Centronics controls when another kind is chosen.
    connect(cbPrtCentronics, &QRadioButton::toggled, this, [this] { CbPrtCentronicsClick(); });
    checkOnLpt = Check(page, "CheckOnLpt", "Pripojená na LPT",
                       "Označuje, že BT100 alebo XY 41xx je pripojená priamo na LPT port");
    // The box is enabled only while BT100 or XY 41xx is chosen, as CbPrtCentronicsClick and the
    // kind entry set it.
    checkOnLpt->setEnabled(false);
    connect(checkOnLpt, &QCheckBox::toggled, this, [this] { CheckOnLptClick(); });
    col->addWidget(checkOnLpt);
    QGroupBox* gb = Named(new QGroupBox(page), "GbPrtCentronics");
    auto* g = new QGridLayout(gb);
    auto* img = Named(new QLabel(gb), "ImgPrtCentronics");
    img->setPixmap(ControlPictures::SubjectPicture(ControlPictures::Subject::Centronics, 32));
    g->addWidget(img, 0, 0, 3, 1);
    QLabel* lblConn = Label(gb, "LblPrtConnector", "Konektor:");
    // The combo index is used directly as the connector number in shared.connectors.
    cbPrtConnector = Combo(gb, "CbPrtConnector", {"K3 - GPIO0", "K4 - GPIO1", "K5 - IMS-2"});
    connect(cbPrtConnector, qOverload<int>(&QComboBox::activated), this, [this](int i) { CbPrtConnectorChange(i); });
    checkInvData = Check(gb, "CheckInvData", "Negované data");
    auto* modes = new QButtonGroup(gb);
    rbNorm = Radio(gb, "RbNorm", "Normálny režim");
    rbDirectLpt = Radio(gb, "RbDirectLpt", "Posielať priamo na LPT");
    rbToFile = Radio(gb, "RbToFile", "Zachytávať do súboru");
    for (QRadioButton* r : {rbNorm, rbDirectLpt, rbToFile}) modes->addButton(r);
    rbNorm->setChecked(true);
    checkOnlyText = Check(gb, "CheckOnlyText", "Iba text bez riadiacich znakov");
    g->addWidget(lblConn, 0, 1);
    g->addWidget(cbPrtConnector, 0, 2);
    g->addWidget(checkInvData, 1, 1, 1, 2);
    g->addWidget(rbNorm, 2, 1);
    g->addWidget(rbDirectLpt, 3, 1);
    g->addWidget(rbToFile, 4, 1);
    g->addWidget(checkOnlyText, 5, 1, 1, 2);
    // These controls are gathered so CbPrtCentronicsClick can enable them as a group.
    centronicsControls = {lblConn, cbPrtConnector, checkInvData, rbNorm, rbDirectLpt, rbToFile, checkOnlyText};
    for (QWidget* w : centronicsControls) w->setEnabled(false);
    col->addWidget(gb);
    col->addStretch(1);

    table = {
        Choice({"RbPrtNone", "RbPrtBt100", "RbPrtXY41xx", "CbPrtCentronics"},
               [](auto& v) -> auto& { return v.machine.printer.type; },
               [this](int type) {
                   QRadioButton* const types[4] = {rbPrtNone, rbPrtBt100, rbPrtXY41xx, cbPrtCentronics};
                   // A type outside 0-3 shows None, e.g. type 7 checks rbPrtNone.
                   QRadioButton* chosen = types[type >= 0 && type < 4 ? type : 0];
                   // An already checked radio emits no toggled, so its handler is called directly.
                   if (chosen->isChecked()) {
                       if (chosen == rbPrtBt100) RbPrtBt100Click();
                       else if (chosen == rbPrtXY41xx) RbPrtXY41xxClick();
                       else if (chosen == rbPrtNone) RbPrtNoneClick();
                       else CbPrtCentronicsClick();
                   } else {
                       chosen->setChecked(true);
                   }
                   checkOnLpt->setEnabled(rbPrtBt100->isChecked() || rbPrtXY41xx->isChecked());
               }),
        // As stored: the program start probed the port (and took on-lpt back when it was not there).
        Flag("CheckOnLpt", [](auto& v) -> auto& { return v.machine.printer.onLpt; },
             [this](int on) {
                 // The flag makes CheckOnLptClick return, so showing the stored value does not
                 // probe the port.
                 lptProbing = true;
                 checkOnLpt->setChecked(on);
                 lptProbing = false;
             }),
        // The Centronics printer's connection is shown but not used yet: OK
        // does not read it. Its connector after the printer's choice, which
        // claims the one shown before.
        ShownOnly(Bound{{"CbPrtConnector"}, [](const SettingsValue& v) { return v.shell.centronicsPort; },
                        [](SettingsValue& v, int port) { v.shell.centronicsPort = port; },
                        [this](int port) {
                            // prtConnectorTag is the last accepted connector, and
                            // CbPrtConnectorChange uses it to undo a refused change.
                            prtConnectorTag = port;
                            cbPrtConnector->setCurrentIndex(port);
                        }}),
        ShownOnly(Flag("CheckInvData", [](auto& v) -> auto& { return v.shell.negData; })),
        ShownOnly(Choice({"RbNorm", "RbDirectLpt", "RbToFile"}, [](auto& v) -> auto& { return v.shell.mode; })),
        ShownOnly(Flag("CheckOnlyText", [](auto& v) -> auto& { return v.shell.onlyText; })),
    };
}

void TPagePrinter::Load(const SettingsValue& v) {
    // The printer settings are kept for CheckOnLptClick, which uses their port number and base.
    lptPort = v.machine.printer;
    ShowTable(*this, table, v);
}

void TPagePrinter::RbPrtNoneClick() {
    ConnectorTable& connectors = shared.connectors;
    // Only connectors held by this page's devices are freed. Other occupants stay.
    if (connectors.Occupant(kK3) == Device::Bt100 || connectors.Occupant(kK3) == Device::Printer) connectors.Free(kK3);
    if (connectors.Occupant(kK4) == Device::Xy41xx || connectors.Occupant(kK4) == Device::Printer) connectors.Free(kK4);
    if (connectors.Occupant(kK5) == Device::Printer) connectors.Free(kK5);
    CbPrtCentronicsClick();
}

void TPagePrinter::RbPrtBt100Click() {
    ConnectorTable& connectors = shared.connectors;
    // BT100 already holds K3, so only the enabling is refreshed.
    if (connectors.Occupant(kK3) == Device::Bt100) {
        CbPrtCentronicsClick();
        return;
    }
    // A Centronics printer on K3 yields to BT100 without asking. Otherwise shared.CheckConnector
    // must accept K3. The printer devices on K4 and K5 are then freed, so only one printer stays
    // connected.
    if (connectors.Occupant(kK3) == Device::Printer || shared.CheckConnector(kK3)) {
        if (connectors.Occupant(kK4) == Device::Xy41xx || connectors.Occupant(kK4) == Device::Printer)
            connectors.Free(kK4);
        if (connectors.Occupant(kK5) == Device::Printer) connectors.Free(kK5);
        connectors.Set(kK3, Device::Bt100);
        CbPrtCentronicsClick();
        return;
    }
    // K3 was refused, so the radios fall back to what the connectors hold, e.g. XY 41xx on K4
    // checks its radio. Checking the radio runs that kind's handler.
    if (connectors.Occupant(kK4) == Device::Xy41xx)
        rbPrtXY41xx->setChecked(true);
    else if (connectors.Occupant(kK4) == Device::Printer || connectors.Occupant(kK5) == Device::Printer)
        cbPrtCentronics->setChecked(true);
    else
        rbPrtNone->setChecked(true);
}

void TPagePrinter::RbPrtXY41xxClick() {
    ConnectorTable& connectors = shared.connectors;
    if (connectors.Occupant(kK4) == Device::Xy41xx) {
        CbPrtCentronicsClick();
        return;
    }
    // This mirrors RbPrtBt100Click with K4 and K3 swapped.
    if (connectors.Occupant(kK4) == Device::Printer || shared.CheckConnector(kK4)) {
        if (connectors.Occupant(kK3) == Device::Bt100 || connectors.Occupant(kK3) == Device::Printer)
            connectors.Free(kK3);
        if (connectors.Occupant(kK5) == Device::Printer) connectors.Free(kK5);
        connectors.Set(kK4, Device::Xy41xx);
        CbPrtCentronicsClick();
        return;
    }
    if (connectors.Occupant(kK3) == Device::Bt100)
        rbPrtBt100->setChecked(true);
    else if (connectors.Occupant(kK3) == Device::Printer || connectors.Occupant(kK5) == Device::Printer)
        cbPrtCentronics->setChecked(true);
    else
        rbPrtNone->setChecked(true);
}

void TPagePrinter::CbPrtCentronicsClick() {
    ConnectorTable& connectors = shared.connectors;
    if (cbPrtCentronics->isChecked()) {
        const int c = cbPrtConnector->currentIndex();
        const int held = connectors.Occupant(c);
        // A plotter or BT100 on the chosen connector is displaced. For example, with the combo on
        // K3 held by BT100, K3 is freed and then set to Printer.
        if (held == Device::Bt100 || held == Device::Xy41xx) {
            if (connectors.Occupant(kK3) == Device::Bt100) connectors.Free(kK3);
            if (connectors.Occupant(kK4) == Device::Xy41xx) connectors.Free(kK4);
            connectors.Set(c, Device::Printer);
        } else if (held != Device::Printer && !shared.CheckConnector(c)) {
            // A refused connector falls back to None, which also unchecks this radio.
            rbPrtNone->setChecked(true);
        }
    }
    // The enabling is read after any fallback, so a fall to None disables the Centronics controls.
    const bool centronics = cbPrtCentronics->isChecked();
    for (QWidget* w : centronicsControls) w->setEnabled(centronics);
    checkOnLpt->setEnabled(rbPrtBt100->isChecked() || rbPrtXY41xx->isChecked());
}

void TPagePrinter::CbPrtConnectorChange(int index) {
    ConnectorTable& connectors = shared.connectors;
    // Choosing the connector already held changes nothing.
    if (index == prtConnectorTag) return;
    // An accepted connector is claimed by the printer and becomes the new tag. A refused one puts
    // the combo back on the tag.
    if (shared.CheckConnector(index)) {
        connectors.Set(index, Device::Printer);
        prtConnectorTag = index;
    } else {
        cbPrtConnector->setCurrentIndex(prtConnectorTag);
    }
}

void TPagePrinter::CheckOnLptClick() {
    // Every change probes, unticking too: a missing port is reported either way.
    if (lptProbing) return;
    if (shared.ParallelPortHeld()) return;  // the running machine holds it
    const PrinterSettings& port = lptPort;
    // A port that opens is closed at once, because opening is only a test.
    const int handle = LptOpen(port.lptNumber);
    if (handle >= 0) {
        LptClose(handle);
        return;
    }
    lptProbing = true;
    // The message shows the port base as a decimal number.
    shared.Prompter().Warning(shared.Window(), Text("err.CheckOnLpt.Title"),
                           Q(LangTextArg(kSection, "err.CheckOnLpt.Message", std::to_string(int(port.lptBase)))));
    checkOnLpt->setChecked(false);
    lptProbing = false;
    // Emitted after the box is unticked, telling listeners the port is missing.
    emit PortMissing();
}

// Entries marked ShownOnly are not written back.
void TPagePrinter::Read(SettingsValue& v) const { ReadTable(*this, table, v); }

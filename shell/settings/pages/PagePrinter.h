#pragma once
// Printers and plotters: BT100, XY 41xx, a Centronics printer and the LPT port.
#include "shell/settings/pages/PageWidgets.h"
#include "shell/settings/pages/SettingsPage.h"

#include "machine/owner/MachineSettings.h"

class TPagePrinter : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPagePrinter(PageShared& shared);
    void Load(const SettingsValue& v) override;
    void Read(SettingsValue& v) const override;

signals:
    // The LPT port did not open: on-lpt is stored off at once.
    void PortMissing();

private:
    void RbPrtNoneClick();
    void RbPrtBt100Click();
    void RbPrtXY41xxClick();
    void CbPrtCentronicsClick();
    void CbPrtConnectorChange(int index);
    void CheckOnLptClick();

    bool lptProbing = false;  // the on-lpt box is set by a probe or by loading: no probe then
    int prtConnectorTag = 0;
    PrinterSettings lptPort;  // the port's number and base in the value loaded
    QRadioButton* rbPrtNone = nullptr;
    QRadioButton* rbPrtBt100 = nullptr;
    QRadioButton* rbPrtXY41xx = nullptr;
    QRadioButton* cbPrtCentronics = nullptr;
    QCheckBox* checkOnLpt = nullptr;
    QComboBox* cbPrtConnector = nullptr;
    QCheckBox* checkInvData = nullptr;
    QRadioButton* rbNorm = nullptr;
    QRadioButton* rbDirectLpt = nullptr;
    QRadioButton* rbToFile = nullptr;
    QCheckBox* checkOnlyText = nullptr;
    QList<QWidget*> centronicsControls;
};

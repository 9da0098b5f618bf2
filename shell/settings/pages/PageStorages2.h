#pragma once
// Storages (2): the RAOM module and the KZD-1 data recorder.
#include "shell/settings/pages/PageWidgets.h"
#include "shell/settings/pages/SettingsPage.h"

class TPageStorages2 : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPageStorages2(PageShared& shared);
    void Load(const SettingsValue& v) override;
    void Read(SettingsValue& v) const override;

    void KeepWritten(const SettingsValue& v) override;

    void UncheckRaom();
    // The package list changed on the packages page.
    void RefreshPackages(const std::vector<std::string>& names);

signals:
    // The RAOM box was checked: the ROM module comes out.
    void RaomChecked();

private:
    void CheckRaomEnableClick();
    void CbRaomVerChange();
    void SbRaomOpenClick();
    void SbRaomNewClick();
    void CheckKzdEnableClick();

    bool guardKzd = false;
    std::string raomName;  // the RAOM module's package in the value loaded
    std::vector<std::string> packageNames;  // the packages CbRaomPkg lists
    QCheckBox* checkRaomEnable = nullptr;
    QComboBox* cbRaomVer = nullptr;
    QLabel* lblRaomSizesVal = nullptr;
    QComboBox* cbRaomPkg = nullptr;
    setpage::PathLineEdit* editRaom = nullptr;
    QList<QWidget*> raomControls;
    QCheckBox* checkKzdEnable = nullptr;
    QRadioButton* radioKzdK3 = nullptr;
    QRadioButton* radioKzdK4 = nullptr;
    setpage::PathLineEdit* editKzd = nullptr;
    QCheckBox* checkKzdWp = nullptr;
    QList<QWidget*> kzdControls;
};

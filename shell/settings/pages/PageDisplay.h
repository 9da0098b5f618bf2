#pragma once
// Display: drawing mode, colour profile, palette and attribute colours.
#include "shell/settings/pages/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;

class TPageDisplay : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPageDisplay(PageShared& shared);
    void Load(const SettingsValue& v) override;
    void Read(SettingsValue& v) const override;

private:
    void CbDispModeChange();
    void CbColorChange();
    void CbPalletteChange();

    SettingsValue loaded;  // the colours of the user's palette shown when it is chosen
    QComboBox* cbDispMode = nullptr;
    QLabel* lblHalfpass = nullptr;
    QComboBox* cbHalfpass = nullptr;
    QComboBox* cbColor = nullptr;
    QLabel* lblPallette = nullptr;
    QComboBox* cbPallette = nullptr;
    QLabel* lblAttr[4] = {};
    QComboBox* cbAttr[4] = {};
    QCheckBox* checkIntVideoCPU = nullptr;
};

#pragma once
// General: language, registered file types and the hint boxes.
#include <string>
#include <vector>

#include "shell/settings/logic/FileAssociations.h"
#include "shell/settings/pages/PageWidgets.h"
#include "shell/settings/pages/SettingsPage.h"

class QCheckBox;
class QComboBox;
class QLabel;

class TPageGeneral : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPageGeneral(PageShared& shared);
    void Load(const SettingsValue& v) override;
    void Read(SettingsValue& v) const override;

signals:
    // Another language was loaded: it is stored at once.
    void LanguageChanged(const std::string& name);

private:
    void CbeLangChange(int index);
    void BtnRegtypeUpdateClick();

    std::vector<std::string> languageBases;
    AssociationBoxes assoc;
    QLabel* lblLang = nullptr;
    QComboBox* cbeLang = nullptr;
    QCheckBox* checkRegtype[4] = {};
    QCheckBox* checkHintDbg = nullptr;
    QCheckBox* checkShowPlaceBar = nullptr;
    QCheckBox* checkInfoFS = nullptr;
};

#pragma once
// Model: the emulated computer, its monitor ROM and the ROM module.
#include "shell/settings/pages/SettingsPage.h"

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace setpage { class PathLineEdit; }

class TPageModel : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPageModel(PageShared& shared);
    void Load(const SettingsValue& v) override;
    void Read(SettingsValue& v) const override;
    void KeepWritten(const SettingsValue& v) override;

    // The model's name as its radio button shows it: the language file's
    // caption, else the built-in one; empty outside 0-7.
    static QString ModelCaption(int model);

    int SelectedModel() const;
    // Loads the chosen model's values into the page.
    void RadioModelClick();
    // The package list changed on the packages page.
    void RefreshPackages(const std::vector<std::string>& names);
    QCheckBox* InsertRm() const { return checkInsertRm; }
    void UncheckInsertRm();
    // Room for the model with the most controls, whichever is chosen, so
    // that the dialog sized on opening holds the page for every model.
    QSize minimumSizeHint() const override;

signals:
    // Models without a sound interface.
    void SoundInterfaceGone();
    // The package the page shows (index in a list of count; -1 keeps the list).
    void PackageShown(int index, int count);
    // The ROM module box was checked: the RAOM module comes out.
    void RomModuleChecked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CheckInsertRmClick();
    void CbPkgSelect();
    void SbMonOpenClick();
    // Names the dump the monitor edit shows, from the table of known dumps.
    void ShowMonitorName();

    SettingsValue loaded;  // the value the page loaded: the models' fields shown when one is chosen
    std::vector<std::string> packageNames;
    QRadioButton* radioModel[8] = {};
    QLabel* imgModel[8] = {};
    QCheckBox* checkM3Comp = nullptr;
    QCheckBox* check256k = nullptr;
    setpage::PathLineEdit* editMon = nullptr;
    QLabel* lblMonName = nullptr;
    QCheckBox* checkInsertRm = nullptr;
    QLabel* lblPkg = nullptr;
    QComboBox* cbPkg = nullptr;
};

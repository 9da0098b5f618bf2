/*
 * Declares the settings page for the PMD 32 disk unit and the PMD 30, with its click handlers and
 * the widgets they share.
 */
#pragma once
// Storages (1): the PMD 32 disk unit with its SD card and the PMD 30.
#include "shell/settings/pages/PageWidgets.h"
#include "shell/settings/pages/SettingsPage.h"

class TPageStorages1 : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPageStorages1(PageShared& shared);
    void Load(const SettingsValue& v) override;
    void Read(SettingsValue& v) const override;

private:
    void Check32EnableClick();
    void Check32SDClick();
    void Sb32OpenClick(int drive);
    void Sb32NewClick(int drive);
    void Sb32EjectClick(int drive);
    void Sb32ExchClick(int pair);
    void SbRootPathClick();
    void Check30EnableClick();
    // The drives whose kept paths are not used, and why.
    void ShowKept32();

    // Re-entry guards for the two enable handlers, held while a handler runs so its own setChecked
    // calls do not recurse.
    bool guard32 = false, guard30 = false;
    QGroupBox* gb32 = nullptr;
    QCheckBox* check32Enable = nullptr;
    // Indexed by drive, 0 for A up to 3 for D, as are the write-protect boxes.
    setpage::PathLineEdit* edit32[4] = {};
    QCheckBox* check32Wp[4] = {};
    QCheckBox* check32SD = nullptr;
    QLabel* lblRootPath = nullptr;
    QLabel* lbl32Kept = nullptr;
    setpage::PathLineEdit* editRootPath = nullptr;
    QToolButton* sbRootPath = nullptr;
    QCheckBox* check30Enable = nullptr;
    setpage::PathLineEdit* edit30 = nullptr;
    QCheckBox* check30Wp = nullptr;
    // The widgets enabled and disabled together with the PMD 30 box.
    QList<QWidget*> pmd30Controls;
};

#pragma once
// ROM packages: composing, saving and deleting the packages of ROM files.
#include "shell/settings/logic/RomPackages.h"
#include "shell/settings/pages/SettingsPage.h"

#include <string>
#include <vector>

class QComboBox;
class QToolButton;
class QTreeWidget;

class TPageRomPackages : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPageRomPackages(PageShared& shared);
    void Load(const SettingsValue& v) override;
    // Shows the package at index of the model page's list (count: that list's
    // length, the list is built again when it differs; -1 keeps it).
    void Follow(int index, int count);

signals:
    // A package was saved or deleted: the names of the packages now.
    void PackagesChanged(const std::vector<std::string>& names);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitColumns();
    void Fill(const std::string& wanted);
    void CbRomPackageSelect();
    void CbRomPackageChange();
    void SbRomPackageSaveClick();
    void SbRomPackageDelClick();
    void SbRomFileAddClick();
    void SbRomFileDelClick();
    void FillRomFileListView();

    bool loading = false;
    bool romPackageEdited = false;
    RomPackagesSettings packages;    // of CbRomPackage
    std::vector<std::string> names;  // their names
    RomFileList romFiles;      // of the shown package
    QComboBox* cbRomPackage = nullptr;
    QToolButton* sbRomPackageSave = nullptr;
    QToolButton* sbRomPackageDel = nullptr;
    QTreeWidget* lvRomFileList = nullptr;
    QToolButton* sbRomFileAdd = nullptr;
    QToolButton* sbRomFileDel = nullptr;
};

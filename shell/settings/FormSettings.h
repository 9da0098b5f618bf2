#pragma once
// The settings dialog: nine pages chosen from a tree; a page shows the
// stored settings value (as the pages show it) when the dialog opens on it.
// OK reads the pages into the value and writes it with the one writer; the
// main window hands the value to the machine owner. The pages are in pages/, what
// they share in PageShared, the decisions in logic/.
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/RomRecogniser.h"
#include "machine/owner/MachineOwner.h"
#include "shell/settings/logic/Connectors.h"
#include "shell/settings/logic/FileAssociations.h"
#include "shell/settings/logic/SettingsValue.h"
#include "shell/settings/pages/PageShared.h"
#include "ui/Prompts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
namespace setpage { class PathLineEdit; }
class TSettingsPage;
class TPageGeneral;
class TPageModel;
class TPageDisplay;
class TPageSound;
class TPageControls;
class TPageRomPackages;
class TPageStorages1;
class TPageStorages2;
class TPagePrinter;

class TFormSettings : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 9;

    explicit TFormSettings(QWidget* parent = nullptr);
    ~TFormSettings() override;

    // Boxes and file and folder dialogs go through prompts.
    void SetPrompts(Prompts& p) { shared.SetPrompts(p); }
    Prompts& Prompter() const { return shared.Prompter(); }
    using JoystickSetup = PageShared::JoystickSetup;
    void SetJoystickSetup(JoystickSetup f) { shared.joystickSetup = std::move(f); }
    // Writes the rows edited in the joystick set-up dialog; OK runs it before
    // its own writing, so that the connection boxes have the last word.
    void SetJoystickRowsWriter(std::function<void()> f) { joystickRowsWriter = std::move(f); }
    // The association store of the General page (default: the user's data folder).
    using StoreFactory = PageShared::StoreFactory;
    void SetAssociationStore(StoreFactory f) { shared.storeFactory = std::move(f); }
    // The table of known ROM dumps by which the Model page names the monitor
    // ROM and the ROM folder assistant reads a folder (default: the built-in one).
    void SetKnownRoms(std::vector<KnownRom> table) { shared.knownRoms = std::move(table); }
    const std::vector<KnownRom>& KnownRoms() const { return shared.KnownRoms(); }
    // Whether the running machine holds the parallel port (the printer page then does not probe it).
    void SetParallelPortHeld(std::function<bool()> f) { shared.parallelPortHeld = std::move(f); }
    // The joystick set-up dialog's changed flag.
    void SetJoystickChanged(bool changed) { shared.joystickChanged = changed; }
    // What the joystick set-up dialog says of connector row (0 K3, 1 K4).
    using JoystickDescription = PageShared::JoystickDescription;
    void SetJoystickDescription(JoystickDescription f) { shared.joystickDescription = std::move(f); }

    // These pages load the stored value now (the storage pages together).
    void TabModelShow();
    void TabRomPackagesShow();
    void TabStoragesShow();
    // Every loader in the start-up order.
    void LoadAllPages();
    // Every page from the document, the first time the dialog is shown (or
    // its OK runs) and the first time after LoadOnNextShow; else nothing.
    void LoadPagesOnce();
    // The document changed under the pages (a snapshot switched the model):
    // they load again when the dialog is next shown.
    void LoadOnNextShow() { pagesLoaded = false; }

    // Reads the pages into the stored value and writes it into the document;
    // the main window hands the value on, and the owner finds what changed.
    void BtnOkClick();
    // The value OK wrote, with the picks that count as changes.
    const SettingsValue& Written() const { return written; }

    // Page tree.
    void SelectPage(int index);
    void TreeItemsClick();
    int ActivePage() const;

    // The question before a device takes connector name from the device of deviceKey: true = Yes.
    bool AskConnectorTaken(const std::string& name, const std::string& deviceKey) {
        return shared.AskConnectorTaken(name, deviceKey);
    }
    const ConnectorTable& Connectors() const { return shared.connectors; }

    int SelectedModel() const;
    // The mute box from the main window's sound button.
    void SetMute(bool mute);
    bool Muted() const;

    // The stored value with the pages read into it, as OK reads them.
    SettingsValue PagesValue() const;

    // Built-in texts and their translation keys are walked by the tests.
    QWidget* Page(int index) const;

    // Cancel: nothing is written; the pages shown or changed in this opening
    // load the document again.
    void reject() override;

    TPageRomPackages* RomPackagesPage() const { return romPackages; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    // Which page follows which: the signals of the pages to the others.
    void WirePages();
    // Shows the active page's caption and hint in the header.
    void ShowPageHeader();
    // The designed size, larger when the pages' texts need more room.
    void FitToPages();
    // Loads the page at index (both storage pages load together).
    void LoadPage(int index);
    void LoadPage(int index, const SettingsValue& v);
    void ClearTouched();

    // The value the pages load: the document's, as the pages show it.
    static SettingsValue ShownValue();

    SettingsValue written;
    bool pagesLoaded = false;
    PageShared shared{*this};
    std::function<void()> joystickRowsWriter;

    QTreeWidget* treeItems = nullptr;
    QLabel* imgTop = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* lblDesc = nullptr;
    QStackedWidget* pages = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    TSettingsPage* page[kPageCount] = {};
    TPageGeneral* general = nullptr;
    TPageModel* model = nullptr;
    TPageDisplay* display = nullptr;
    TPageSound* sound = nullptr;
    TPageControls* controls = nullptr;
    TPageRomPackages* romPackages = nullptr;
    TPageStorages1* storages1 = nullptr;
    TPageStorages2* storages2 = nullptr;
    TPagePrinter* printer = nullptr;
};

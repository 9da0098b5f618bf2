#pragma once
// What the settings pages share, without reaching the dialog or each other:
// the boxes and file dialogs, the connector table with the switches that
// take a device off its connector, the model the Model page shows, the
// package picks OK reads, and the host's services the dialog is handed.
// Pages that must follow another page are wired by the dialog through
// their signals.
#include <QString>

#include "common/LastFolders.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/RomRecogniser.h"
#include "shell/settings/logic/Connectors.h"
#include "shell/settings/logic/FileAssociations.h"
#include "ui/Prompts.h"

class QCheckBox;
class QWidget;
namespace setpage { class PathLineEdit; }

// Picks OK counts as changes whatever the values say.
struct SettingsFlags {
    bool romModulePackage = false;  // a package was picked for the ROM module
    bool raom = false;              // the RAOM version or package was picked
};

class PageShared {
public:
    // window: the parent of the boxes and file dialogs.
    explicit PageShared(QWidget& window) : window(&window) {}

    QWidget* Window() const { return window; }
    Prompts& Prompter() const { return *prompts; }
    void SetPrompts(Prompts& p) { prompts = &p; }

    // A file of the kind; without a path (empty, "...") the dialog starts in
    // the kind's last folder, and the chosen file becomes the kind's last.
    bool ChooseFile(bool save, FileKind kind, const char* titleKey, const char* filterKey, const char* ext,
                    std::string& path);
    bool ChooseFolder(const std::string& title, std::string& folder);
    // Open and New of a plain image edit with its write-protect box.
    void SimpleOpen(setpage::PathLineEdit* edit, QCheckBox* wp, FileKind kind, const char* title, const char* filter,
                    const char* ext);
    void SimpleNew(setpage::PathLineEdit* edit, QCheckBox* wp, FileKind kind, const char* title, const char* filter,
                   const char* ext);

    // ---- connectors ----
    ConnectorTable connectors;
    // The question before a device takes connector name from the device of deviceKey: true = Yes.
    bool AskConnectorTaken(const std::string& name, const std::string& deviceKey);
    // True when a device may take the connector; the device there is
    // switched off by its control when the user agrees.
    bool CheckConnector(int connector);
    // The switch of a device's control (ConnectorTable's names), set by its page.
    void AddSwitchOff(const std::string& control, std::function<void()> off) { switches[control] = std::move(off); }

    // ---- what pages read of one another ----
    int model = kDefaultModel;  // the Model page's chosen model
    SettingsFlags flags;
    bool joystickChanged = false;  // the joystick set-up dialog's OK ran

    // ---- the host's services ----
    using JoystickSetup = std::function<bool(int row)>;  // true: accepted
    using JoystickDescription = std::function<QString(int row)>;
    using StoreFactory = std::function<std::unique_ptr<AssociationStore>()>;
    JoystickSetup joystickSetup;
    JoystickDescription joystickDescription;
    StoreFactory storeFactory;
    std::function<bool()> parallelPortHeld;
    std::optional<std::vector<KnownRom>> knownRoms;  // none: the built-in table

    const std::vector<KnownRom>& KnownRoms() const;
    bool ParallelPortHeld() const { return parallelPortHeld && parallelPortHeld(); }
    std::unique_ptr<AssociationStore> AssociationStoreNow() const;
    // Runs the joystick set-up of row; false when there is none.
    bool RunJoystickSetup(int row);
    std::optional<QString> JoystickText(int row) const;

private:
    static constexpr int kDefaultModel = 7;
    QWidget* window;
    Prompts* prompts = &DefaultPrompts();
    std::map<std::string, std::function<void()>> switches;
};

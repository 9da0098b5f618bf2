/*
 * Implements the services the settings pages share. File and folder choosing go through the
 * Prompts object. The connector check asks before a device takes a connector and runs the
 * switch-off registered for the device already there. Host services that were not supplied fall
 * back to built-ins or do nothing.
 */
#include "shell/settings/pages/PageShared.h"

#include <QApplication>
#include <QCheckBox>

#include "common/Lang.h"
#include "common/Paths.h"
#include "shell/settings/pages/PageWidgets.h"

using namespace setpage;

bool PageShared::ChooseFile(bool save, FileKind kind, const char* titleKey, const char* filterKey, const char* ext,
                            std::string& path) {
    // Title and filter are language texts looked up by their keys.
    const std::string title = LangText(kSection, titleKey), filter = LangText(kSection, filterKey);
    // A path that resolves to no absolute file is replaced by the kind's start folder.
    if (StoredPathAbsolute(path).empty()) path = StartFolder(kind);
    if (!(save ? prompts->SaveFile(title, filter, ext, true, path) : prompts->OpenFile(title, filter, ext, path)))
        return false;
    // Only a confirmed choice becomes the kind's last file.
    NoteFile(kind, path);
    return true;
}

bool PageShared::ChooseFolder(const std::string& title, std::string& folder) {
    return prompts->ChooseFolder(window, title, folder);
}

void PageShared::SimpleOpen(PathLineEdit* edit, QCheckBox* wp, FileKind kind, const char* title, const char* filter,
                            const char* ext) {
    std::string path = S(edit->text());
    if (!ChooseFile(false, kind, title, filter, ext, path)) return;
    SetPath(edit, MakeRelativePath(path), true);
    // An opened image is write-protected, while a new one (below) is left writable.
    wp->setChecked(true);
}

void PageShared::SimpleNew(PathLineEdit* edit, QCheckBox* wp, FileKind kind, const char* title, const char* filter,
                           const char* ext) {
    std::string path = S(edit->text());
    if (!ChooseFile(true, kind, title, filter, ext, path)) return;
    SetPath(edit, MakeRelativePath(path), true);
    wp->setChecked(false);
}

bool PageShared::AskConnectorTaken(const std::string& name, const std::string& deviceKey) {
    QString text = Text("err.CheckConnector.Message");
    // %1 is the connector's name and %2 the language text of the device's key.
    text.replace(QStringLiteral("%1"), Q(name));
    text.replace(QStringLiteral("%2"), Text(deviceKey.c_str()));
    return prompts->Question(window, Text("err.CheckConnector.Title"), text, Prompts::Look::Warning);
}

bool PageShared::CheckConnector(int connector) {
    return connectors.Check(
        connector,
        [this](const std::string& name, const std::string& deviceKey) { return AskConnectorTaken(name, deviceKey); },
        [this](const std::string& control) {
            // A control with no switch registered through AddSwitchOff is ignored.
            auto found = switches.find(control);
            if (found != switches.end()) found->second();
        });
}

const std::vector<KnownRom>& PageShared::KnownRoms() const { return knownRoms ? *knownRoms : BuiltInKnownRoms(); }

std::unique_ptr<AssociationStore> PageShared::AssociationStoreNow() const {
    // Without a factory, an XDG store in the default data home is used.
    return storeFactory ? storeFactory() : std::make_unique<XdgAssociationStore>(XdgAssociationStore::DefaultDataHome());
}

bool PageShared::RunJoystickSetup(int row) {
    // The joystick set-up dialog is not part of the program yet.
    if (!joystickSetup) {
        QApplication::beep();
        return false;
    }
    // true means the set-up ran, even if cancelled; joystickChanged is set only on acceptance and
    // is never cleared here.
    if (joystickSetup(row)) joystickChanged = true;
    return true;
}

std::optional<QString> PageShared::JoystickText(int row) const {
    // No description service gives no text.
    if (!joystickDescription) return std::nullopt;
    return joystickDescription(row);
}

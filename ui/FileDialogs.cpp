/*
 * Keeps one state for the open dialog and one for the save dialog, each holding its owner, the
 * last window's geometry, its placement and the folder the next use starts in. Get makes a modal,
 * non-native QFileDialog on demand, and Close saves its geometry and deletes it, so a window lives
 * only from Get until Run ends. OpenFileDialog and SaveFileDialog set the window up through
 * Prepare, choose the start folder and name, then hand over to Run. Run loops on exec and records
 * the chosen file's folder for next time. CreateFileDialogs and FreeFileDialogs reset all kept
 * state, and CreateFileDialogs also sets the owner that later windows get as their parent.
 */
#include "ui/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

#include "common/Config.h"
#include "common/ShellSettings.h"
#include "common/Paths.h"
#include "ui/WindowPlacement.h"

namespace {

// A dialog's window exists only while it is used: its model lists and
// watches the folder it shows, and would wake the program whenever a file
// there comes or goes.
struct DialogState {
    // QPointer turns null if the window is destroyed elsewhere, so Get and Close never see a
    // dangling pointer.
    QPointer<QFileDialog> dialog;
    QPointer<QWidget> owner;
    QByteArray geometry;  // of the last window, for the next one
    QString initialDir;   // empty until set
    DialogPlace place;    // where the next window opens
};

// Separate states, so the open and the save dialog remember their folders and sizes apart.
DialogState g_open, g_save;

// An existing window is returned as it is, so calls between Get and Close share one dialog.
QFileDialog* Get(DialogState& s) {
    if (s.dialog) return s.dialog;
    s.dialog = new QFileDialog(s.owner);
    // Only Qt's own widget dialog has the "fileNameEdit" and "sidebar" children that SetNameField
    // and Prepare look up.
    s.dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    s.dialog->setModal(true);
    s.dialog->setSizeGripEnabled(true);
    // The last window's size; its place follows the main window.
    if (!s.geometry.isEmpty()) s.dialog->restoreGeometry(s.geometry);
    // Placement comes after the restored geometry, so it has the last word on position.
    s.place.Open(s.dialog);
    return s.dialog;
}

// The window goes after each use.
void Close(DialogState& s) {
    if (!s.dialog) return;
    // The placement sees the window before its geometry is read and it is deleted.
    s.place.Closed(s.dialog);
    s.geometry = s.dialog->saveGeometry();
    // Deleted now rather than later, so its folder model stops watching at once.
    delete s.dialog.data();
    s.dialog = nullptr;
}

// Clears everything Close keeps, so the next window starts with the default size, place and start
// folder.
void Free(DialogState& s) {
    Close(s);
    s.owner = nullptr;
    s.geometry.clear();
    s.initialDir.clear();
    s.place = DialogPlace();
}

// Where a dialog starts that is given no usable folder: the user's files, not
// the configuration's folder.
QString StartFolder() { return QString::fromStdString(UserFilesDir()); }

// An empty string counts as missing without asking the file system.
bool FolderExists(const QString& dir) { return !dir.isEmpty() && QFileInfo(dir).isDir(); }

// With no name, the line edit is found by its object name and cleared.
void SetNameField(QFileDialog* d, const QString& file) {
    if (!file.isEmpty()) {
        d->selectFile(file);
    } else if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->clear();
    }
}

// Runs on every use because the window may be new. The sidebar follows the stored shell setting
// each time, so a change shows at the next use.
void Prepare(QFileDialog* d, const std::string& title, const std::string& filter,
             const std::string& defaultExt) {
    d->setWindowTitle(QString::fromStdString(title));
    d->setNameFilters(ConvertDialogFilter(filter));
    d->setDefaultSuffix(QString::fromStdString(defaultExt));
    d->setOption(QFileDialog::ReadOnly, false);
    const bool placesBar = StoredShellSettings().showPlaceBar;
    if (auto* side = d->findChild<QWidget*>(QStringLiteral("sidebar"))) side->setVisible(placesBar);
}

// A file without any write permission bit: the save dialog does not return
// it (the open dialog takes it like any other).
bool IsReadOnlyFile(const QString& path) {
    // Example: a file with mode 0444 has no write bit and gives true; a folder always gives false.
    const QFileInfo info(path);
    return info.isFile() &&
           !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// Expects s.dialog made by Get, because it is used unchecked. initialDir takes the start folder
// before exec, so a cancel still makes it the next start.
bool Run(DialogState& s, const QString& folder, const QString& file, std::string& name) {
    QFileDialog* d = s.dialog;
    s.initialDir = folder;
    d->setDirectory(folder);
    SetNameField(d, file);
    QString path;
    for (;;) {
        const int result = d->exec();
        // A rejected dialog and an accepted one with no selection both count as a cancel.
        const QStringList chosen = result == QDialog::Accepted ? d->selectedFiles() : QStringList();
        if (chosen.isEmpty()) {
            Close(s);
            return false;
        }
        path = QFileInfo(chosen.first()).absoluteFilePath();
        // Only the save dialog refuses a read-only file; exec runs again on the same window,
        // keeping the user's folder.
        if (d->acceptMode() != QFileDialog::AcceptSave || !IsReadOnlyFile(path)) break;
        QApplication::beep();  // refused: the dialog stays for another choice
    }
    Close(s);
    name = path.toStdString();
    s.initialDir = QFileInfo(path).absolutePath();
    return true;
}

// Both "" and "..." mean no file was given.
bool IsNoFile(const std::string& name) { return name.empty() || name == "..."; }

}  // namespace

// Frees both states first, so a second call drops the old windows, sizes and folders.
void CreateFileDialogs(QWidget* owner) {
    Free(g_open);
    Free(g_save);
    g_open.owner = owner;
    g_save.owner = owner;
}

void FreeFileDialogs() {
    Free(g_open);
    Free(g_save);
}

// The window returned lasts until the next Run closes it.
QFileDialog* OpenDialog() { return Get(g_open); }
QFileDialog* SaveDialog() { return Get(g_save); }

// Example: "Tapes (*.tap)|*.tap;*.tzx|All (*.*)|*.*" gives "Tapes (*.tap *.tzx)" and "All (*)". A
// trailing description without patterns is dropped by the i + 1 bound.
QStringList ConvertDialogFilter(const std::string& filter) {
    QStringList out;
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    // Strips a final parenthesised group without nested brackets from the description, so the
    // patterns do not appear twice.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        desc.remove(trailingPatterns);
        QStringList patterns;
        for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) p = QStringLiteral("*");
            if (!p.isEmpty()) patterns << p;
        }
        // An entry whose patterns are all blank matches every file.
        if (patterns.isEmpty()) patterns << QStringLiteral("*");
        out << desc.trimmed() + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    }
    return out;
}

bool OpenFileDialog(const std::string& title, const std::string& filter,
                    const std::string& defaultExt, std::string& name) {
    QFileDialog* d = Get(g_open);
    Prepare(d, title, filter, defaultExt);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->setFileMode(QFileDialog::ExistingFile);

    QString folder, file;
    if (IsNoFile(name)) {
        folder = FolderExists(g_open.initialDir) ? g_open.initialDir : StartFolder();
    } else {
        name = MakeAbsolutePath(name);
        QFileInfo info(QString::fromStdString(name));
        // Unlike the save dialog, the file name is dropped together with a missing folder.
        if (FolderExists(info.absolutePath())) {
            folder = info.absolutePath();
            file = info.fileName();
        } else {
            folder = StartFolder();
        }
    }
    return Run(g_open, folder, file, name);
}

bool SaveFileDialog(const std::string& title, const std::string& filter,
                    const std::string& defaultExt, bool overwritePrompt, std::string& name) {
    QFileDialog* d = Get(g_save);
    Prepare(d, title, filter, defaultExt);
    d->setAcceptMode(QFileDialog::AcceptSave);
    d->setFileMode(QFileDialog::AnyFile);
    // The option is the inverse of overwritePrompt.
    d->setOption(QFileDialog::DontConfirmOverwrite, !overwritePrompt);

    QString folder, file;
    if (IsNoFile(name)) {
        folder = FolderExists(g_save.initialDir) ? g_save.initialDir : StartFolder();
    } else {
        name = MakeAbsolutePath(name);
        QFileInfo info(QString::fromStdString(name));
        folder = FolderExists(info.absolutePath()) ? info.absolutePath() : StartFolder();
        file = info.fileName();  // shown also when the folder is gone
    }
    return Run(g_save, folder, file, name);
}

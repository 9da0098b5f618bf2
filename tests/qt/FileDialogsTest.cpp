/*
 * Tests the shared open and save dialogs: how a dialog filter string becomes Qt name filters,
 * which folder and name field a dialog starts with for a relative, absolute, missing, "..." or
 * empty name, how the last folder is remembered, how read-only files are refused for saving, the
 * places bar, ownership by the common utilities, and folder watching. Each test starts from init,
 * which points the program folder at a canonical temporary folder holding tapes/game.ptp and
 * creates fresh dialogs. Show then records what a dialog displays from inside its own showing
 * before a callback closes it. CreateFileDialogs must run before OpenDialog or SaveDialog is used,
 * and cleanup frees the dialogs before it clears the program folder.
 */
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <pugixml.hpp>

#include "common/Config.h"
#include "common/Paths.h"
#include "ui/FileDialogs.h"
#include "ui/QtCommonUtils.h"

namespace {

// What the timer in Show reads off a dialog before act closes it.
struct Seen {
    QString folder;
    QString nameField;
    bool sidebarVisible = true;
    QString title;
};

// Runs show() while a timer looks at the dialog and then lets act() close it.
bool Show(QFileDialog* d, const std::function<bool()>& show, Seen& seen,
          const std::function<void(QFileDialog*)>& act) {
    // A zero-delay timer fires only once show() runs an event loop, so it sees the dialog as
    // prepared for this showing. Giving d as the context drops the timer if the dialog is deleted
    // first.
    QTimer::singleShot(0, d, [&] {
        seen.folder = QDir(d->directory()).absolutePath();
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        seen.nameField = edit ? edit->text() : QString("<none>");
        auto* side = d->findChild<QWidget*>("sidebar");
        // isHidden reports an explicit hide even while the dialog's window is not yet visible.
        seen.sidebarVisible = side && !side->isHidden();
        seen.title = d->windowTitle();
        act(d);
    });
    return show();
}

// Creates the parent folders and then an empty file. A failed QVERIFY here returns only from
// Touch, but it still marks the test as failed.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// cleanPath only normalises separators and "..". Symlinks need no resolving because app is already
// canonical.
QString Clean(const QString& p) { return QDir::cleanPath(p); }

}  // namespace

class FileDialogsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString app;  // the program folder without its separator

private slots:
    void init() {
        // The canonical path makes the folder names the dialog reports match app even when the
        // temporary path runs through a symlink.
        app = QDir(dir.path()).canonicalPath();
        SetAppDir(app.toStdString());
        Touch(app + "/tapes/game.ptp");
        // Recreated for every test, so the last-used folder never carries over from an earlier
        // test.
        CreateFileDialogs(nullptr);
    }
    // The temporary folder itself lives as long as the test object, so only the subfolders the
    // tests make are removed.
    void cleanup() {
        FreeFileDialogs();
        ClearAppDir();
        QDir(app + "/tapes").removeRecursively();
        QDir(app + "/other").removeRecursively();
    }

    void filterConversion() {
        // Pairs of "name|patterns": the semicolons become spaces and "*.*" becomes "*". For
        // example, "All files|*.*" gives "All files (*)".
        QCOMPARE(ConvertDialogFilter("Tapes|*.ptp;*.pmd|All files|*.*"),
                 QStringList({"Tapes (*.ptp *.pmd)", "All files (*)"}));
        // A name that already carries its patterns in parentheses is not given them a second time.
        QCOMPARE(ConvertDialogFilter("Snapshots (*.psn)|*.psn"), QStringList({"Snapshots (*.psn)"}));
        QCOMPARE(ConvertDialogFilter(""), QStringList());
        // An empty pattern part becomes "*".
        QCOMPARE(ConvertDialogFilter("Odd|"), QStringList({"Odd (*)"}));
    }

    void saveWithRelativeNameCancelled() {
        // A relative name with a backslash separator is read against the program folder.
        std::string name = "tapes\\game.ptp";
        Seen seen;
        bool ok = Show(SaveDialog(), [&] { return SaveFileDialog("Save", "Tapes|*.ptp", "ptp", true, name); },
                       seen, [](QFileDialog* d) { d->reject(); });
        QVERIFY(!ok);
        QCOMPARE(seen.title, QString("Save"));
        QCOMPARE(Clean(seen.folder), app + "/tapes");
        QCOMPARE(seen.nameField, QString("game.ptp"));
        QCOMPARE(QString::fromStdString(name), app + "/tapes/game.ptp");  // absolute even on cancel
    }

    void saveIntoMissingFolderShowsTheName() {
        // The folder is missing, so the dialog starts in the program folder but still offers the
        // name. With false as the fourth argument, the dialog does not confirm overwriting.
        std::string name = "gone/new.ptp";
        Seen seen;
        bool noOverwritePrompt = false;
        Show(SaveDialog(), [&] { return SaveFileDialog("Save", "Tapes|*.ptp", "ptp", false, name); },
             seen, [&](QFileDialog* d) {
                 noOverwritePrompt = d->testOption(QFileDialog::DontConfirmOverwrite);
                 d->reject();
             });
        QCOMPARE(Clean(seen.folder), app);
        QCOMPARE(seen.nameField, QString("new.ptp"));
        QVERIFY(noOverwritePrompt);
    }

    void openRemembersTheFolderOfTheChosenFile() {
        // "..." the first time: the program folder, empty name field.
        std::string name = "...";
        Seen seen;
        const QString chosen = app + "/tapes/game.ptp";
        bool ok = Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); },
                       seen, [&](QFileDialog* d) {
                           d->selectFile(chosen);
                           // The dialog is inside its modal loop, so accept is invoked directly
                           // within this timer callback.
                           QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
                       });
        QVERIFY(ok);
        QCOMPARE(Clean(seen.folder), app);
        QCOMPARE(seen.nameField, QString());
        QCOMPARE(QString::fromStdString(name), chosen);

        // Again with no file: the folder of the last file, empty name field.
        name = "";
        ok = Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); },
                  seen, [](QFileDialog* d) { d->reject(); });
        QVERIFY(!ok);
        QCOMPARE(Clean(seen.folder), app + "/tapes");
        QCOMPARE(seen.nameField, QString());
        QCOMPARE(QString::fromStdString(name), QString());

        // That folder gone: the program folder.
        QDir(app + "/tapes").removeRecursively();
        name = "...";
        Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); }, seen,
             [](QFileDialog* d) { d->reject(); });
        QCOMPARE(Clean(seen.folder), app);
        // A cancelled dialog leaves "..." as it was.
        QCOMPARE(QString::fromStdString(name), QString("..."));
    }

    void openWithNameInMissingFolder() {
        // Unlike saving, opening a name in a missing folder falls back to the program folder and
        // drops the name.
        std::string name = app.toStdString() + "/nowhere/x.ptp";
        Seen seen;
        Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); }, seen,
             [](QFileDialog* d) { d->reject(); });
        QCOMPARE(Clean(seen.folder), app);
        QCOMPARE(seen.nameField, QString());

        name = "tapes/game.ptp";
        Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); }, seen,
             [](QFileDialog* d) { d->reject(); });
        QCOMPARE(Clean(seen.folder), app + "/tapes");
        QCOMPARE(seen.nameField, QString("game.ptp"));
    }

    void readOnlyFilesOpenButAreNotSavedOver() {
        const QString locked = app + "/tapes/locked.ptp";
        Touch(locked);
        // Readable by everyone and writable by no one.
        QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        std::string name = "...";
        Seen seen;
        bool ok = Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); }, seen,
                       [&](QFileDialog* d) {
                           d->selectFile(locked);
                           QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
                       });
        QVERIFY(ok);
        QCOMPARE(QString::fromStdString(name), locked);

        // The save dialog refuses it and stays open; the second showing is cancelled.
        int showings = 0;
        name = "...";
        ok = Show(SaveDialog(), [&] { return SaveFileDialog("Save", "Tapes|*.ptp", "ptp", false, name); }, seen,
                  [&](QFileDialog* d) {
                      // The inner timer is queued before accept, so it can only run once the
                      // dialog has refused the file and kept running. A count of 2 proves the
                      // dialog was still open after the refusal.
                      showings++;
                      d->selectFile(locked);
                      QTimer::singleShot(0, d, [d, &showings] {
                          showings++;
                          d->reject();
                      });
                      QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
                  });
        QVERIFY(!ok);
        QCOMPARE(showings, 2);
        // Write permission is given back so the temporary folder can be removed.
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void placesBarFollowsTheConfiguration() {
        pugi::xml_document doc;
        doc.load_string("<Orvik><General show-place-bar-on-file-dialog=\"false\"/></Orvik>");
        // ConfigRoot points into the local doc, so it is reset at the end before doc goes away.
        ConfigRoot = doc.document_element();
        std::string name = "...";
        Seen seen;
        Show(OpenDialog(), [&] { return OpenFileDialog("Open", "", "", name); }, seen,
             [](QFileDialog* d) { d->reject(); });
        QVERIFY(!seen.sidebarVisible);

        doc.load_string("<Orvik><General/></Orvik>");  // default: shown
        ConfigRoot = doc.document_element();
        Show(SaveDialog(), [&] { return SaveFileDialog("Save", "", "", false, name); }, seen,
             [](QFileDialog* d) { d->reject(); });
        QVERIFY(seen.sidebarVisible);
        ConfigRoot = pugi::xml_node();
    }

    void commonUtilsOwnAndReleaseTheDialogs() {
        QWidget mainWindow;
        InitCommonUtils(&mainWindow);
        // QPointer turns null when the dialog is deleted, which lets the test see the release.
        QPointer<QFileDialog> open = OpenDialog(), save = SaveDialog();
        QCOMPARE(open->parent(), &mainWindow);
        QCOMPARE(save->parent(), &mainWindow);
        QVERIFY(open != save);
        // Set by init through SetAppDir.
        QVERIFY(!AppDir().empty());
        DoneCommonUtils();
        QVERIFY(open.isNull());
        QVERIFY(save.isNull());
        QVERIFY(AppDir().empty());
    }

    // A dialog that is not shown leaves the folders alone: no listing of the
    // working folder at start and no watching of the last folder after it
    // was used (each change there would wake the program), while a shown
    // dialog sees a file that comes. The next window opens at the size the
    // user left the last one.
    void onlyAShownDialogWatchesItsFolder() {
        // Making "other" the working folder lets the test see whether a dialog lists the working
        // folder when it is created.
        const QString work = app + "/other";
        QVERIFY(QDir().mkpath(work));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work));
        FreeFileDialogs();
        // Fresh dialogs, so that any file system model found below could only have come from their
        // creation.
        CreateFileDialogs(nullptr);
        // Collects the file system models of every top-level file dialog.
        auto models = [] {
            QList<QFileSystemModel*> all;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w)) all += d->findChildren<QFileSystemModel*>();
            return all;
        };
        QVERIFY(models().isEmpty());

        std::string name = "...";
        Seen seen;
        bool seenWhileShown = false;
        QSize left;
        Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); }, seen,
             [&](QFileDialog* d) {
                 // Gives the model time to list the folder, so any later row comes from the new
                 // file.
                 QTest::qWait(300);  // listed
                 auto* model = d->findChild<QFileSystemModel*>();
                 int rows = 0;
                 if (model) connect(model, &QAbstractItemModel::rowsInserted, d, [&] { ++rows; });
                 // The new file lands in the folder the dialog shows, app.
                 Touch(app + "/new.ptp");
                 seenWhileShown = QTest::qWaitFor([&] { return rows > 0; }, 5000);
                 // An odd size change makes the restored size differ from any default size.
                 d->resize(d->size() + QSize(37, 23));
                 left = d->size();
                 d->reject();
             });
        QVERIFY(seenWhileShown);
        QCOMPARE(seen.folder, app);
        // Once the dialog is rejected, no model is left to watch its folder.
        QVERIFY(models().isEmpty());

        QSize next;
        Show(OpenDialog(), [&] { return OpenFileDialog("Open", "Tapes|*.ptp", "ptp", name); }, seen,
             [&](QFileDialog* d) {
                 next = d->size();
                 d->reject();
             });
        QCOMPARE(next, left);
        QVERIFY(models().isEmpty());
        // The old working folder is restored before the test file is removed.
        QVERIFY(QDir::setCurrent(before));
        QFile::remove(app + "/new.ptp");
    }
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"

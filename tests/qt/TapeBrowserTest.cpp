// The tape browser and the tape-header editor, offscreen: opening a tape,
// selecting blocks, edit-mode operations, the editor's OK and Cancel, and
// the refusals to close while editing. Dialogs are replaced by hooks.
#include <QtTest>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <memory>

#include "common/Lang.h"
#include "shell/FormMain.h"
#include "tests/qt/FakePrompts.h"
#include "tests/qt/TestProgramDir.h"
#include "tests/tools/tape/TapeFixtures.h"
#include "tools/tape/TapeFile.h"
#include "tools/tape/window/EditTapeHeader.h"
#include "tools/tape/window/TapeBrowser.h"

namespace {

using tapefix::Bytes;
using tapefix::PtpRecord;

// A PTP header block: number, type, start, data bytes, name.
Bytes HeaderBlock(uint8_t number, uint8_t type, uint16_t start, const Bytes& data, const char* name) {
    // The length field is one less than the data's byte count: {1, 2, 3} gives 2, which the list
    // shows as "2 (0002h)". Empty data would wrap the field to FFFFh, so each caller here passes
    // at least one byte.
    return tapefix::PtpHeaderBlock(
        tapefix::HeaderPart(number, type, start, static_cast<uint16_t>(data.size() - 1), name), tapefix::Body(data));
}

}  // namespace

// Each test gets a fresh browser and header editor from init(). The tests call the windows' slots
// directly instead of clicking, and every question, box and file dialog goes through the shared
// FakePrompts.
class TapeBrowserTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Holds the raw editor pointer given by SetHeaderEditor, so cleanup() destroys it before the
    // editor.
    std::unique_ptr<TFormTapeBrowser> browser;
    std::unique_ptr<TFormEditTapeHeader> editor;
    FakePrompts prompts;  // of the browser and the editor
    // A reference into prompts: setting it sets the path the fake file dialogs answer with. It
    // stays valid because init() assigns prompts a new value and never rebuilds the member.
    std::string& savePath = prompts.defaultPath;  // the file dialogs' answer

    // Writes three blocks to the same three.ptp on every call. The first is header block 5, type
    // '>', at 2401h, with three bytes, named HELLO. The second is a headless record of four bytes.
    // The third is header block 2, type '?', at 4000h, with ten 44h bytes, named DATA. Calling it
    // again resets a deck to this tape.
    std::string Tape() {
        Bytes t = HeaderBlock(5, '>', 0x2401, {1, 2, 3}, "HELLO");
        const Bytes r = PtpRecord({9, 8, 7, 6});
        t.insert(t.end(), r.begin(), r.end());
        const Bytes h = HeaderBlock(2, '?', 0x4000, Bytes(10, 0x44), "DATA");
        t.insert(t.end(), h.begin(), h.end());
        const std::string path = (dir.path() + "/three.ptp").toStdString();
        // The file is closed when f leaves scope at the return, so the bytes are on disk before
        // the caller opens the path.
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(t.data()), static_cast<qint64>(t.size()));
        return path;
    }
    // Replaces the selection with the given rows, each of which must exist in the list. The
    // current item is left where it is; selectionAndMenuStates moves it separately.
    void Select(std::initializer_list<int> rows) {
        browser->ListViewTape->clearSelection();
        for (int r : rows) browser->ListViewTape->topLevelItem(r)->setSelected(true);
    }
    // Column 0 holds number, type and name; column 1 the start; column 2 the length.
    QString Text(int row, int column) { return browser->ListViewTape->topLevelItem(row)->text(column); }
    // A small valid record, then zero bytes up to one past kMaxTapeFileSize. The file is large
    // without being written byte by byte, and the browser must refuse it by its size alone.
    std::string LargerThanAnyTape() {
        const std::string path = File("huge.ptp", PtpRecord({1, 2, 3}));
        QFile(QString::fromStdString(path)).resize(static_cast<qint64>(kMaxTapeFileSize) + 1);
        return path;
    }
    // Writes bytes to name in the temporary folder, replacing an earlier file of that name.
    std::string File(const char* name, const Bytes& bytes) {
        const std::string path = (dir.path() + "/" + name).toStdString();
        QFile f(QString::fromStdString(path));
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    // Renders the row's column-0 icon at the list's icon size, or at 32 by 16 when none is set. A
    // null image means the row has no icon, as on a good block that is not current.
    QImage RowPicture(int row) {
        const QIcon icon = browser->ListViewTape->topLevelItem(row)->icon(0);
        QSize size = browser->ListViewTape->iconSize();
        if (!size.isValid()) size = QSize(32, 16);
        return icon.isNull() ? QImage() : icon.pixmap(size).toImage();
    }

private slots:
    // The editor is made first so the browser can be handed it. The default answer is Cancel, so a
    // question a test does not expect changes nothing.
    void init() {
        editor = std::make_unique<TFormEditTapeHeader>();
        browser = std::make_unique<TFormTapeBrowser>();
        browser->SetHeaderEditor(editor.get());
        prompts = FakePrompts();
        prompts.defaultAnswer = Prompts::Answer::Cancel;
        // The same FakePrompts serves both windows, so boxes and file requests from either are
        // counted together.
        browser->SetPrompts(prompts);
        editor->SetPrompts(prompts);
    }
    // The browser goes first because it keeps a pointer to the editor.
    void cleanup() {
        browser.reset();
        editor.reset();
    }

    // Every name must be found by findChild. The message of a failing check is the missing name
    // itself.
    void controlsAreNamed() {
        for (const char* n : {"SBtnInsertTape", "SBtnNewTape", "SBtnEditTape", "SBtnSaveTape", "SBtnAdd", "SBtnDelete",
                              "SBtnUp", "SBtnDown", "SBtnPopUp", "SBtnStop", "SBtnPlay", "SBtnFlashLoad", "SBtnMonit",
                              "ListViewTape", "ProgressBar", "CbAutoStop", "LblAutoStop", "PopupMenu",
                              "PiAddFileAsHeaderBlock", "PiAddFileAsHeadless", "PiEditHead", "PiRepairBlockCRC",
                              "PiToHeadless", "PiToHeader", "PiDelSel", "PiSaveAsPTP", "PiSaveAsPmd", "PiSaveAsRaw",
                              "PiSaveAsTxt", "PiCreateFromTxt"})
            QVERIFY2(browser->findChild<QObject*>(n), n);
        for (const char* n : {"MeNumber", "EditType", "EditName", "MeStart", "MeLength", "CheckHex", "BtnOK",
                              "BtnCancel", "LblNumber", "LblType", "LblName", "LblStart", "LblLength"})
            QVERIFY2(editor->findChild<QObject*>(n), n);
        QCOMPARE(browser->objectName(), QString("FormTapeBrowser"));
        QCOMPARE(editor->objectName(), QString("FormEditTapeHeader"));
        // A tool window of the main window: above it, not above the desktop's other windows.
        QVERIFY((browser->windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
        QVERIFY(!(browser->windowFlags() & Qt::WindowStaysOnTopHint));
    }

    // Row 0 shows number 05, type '>' and HELLO padded to eight characters. Its start is 2401h,
    // which is 9217, and its length field is 2 for three bytes. The headless row shows "..." with
    // no start, and its length is its whole byte count, 4.
    void openingListsTheBlocks() {
        browser->SetTapeFileName(Tape());
        QCOMPARE(browser->ListViewTape->topLevelItemCount(), 3);
        QCOMPARE(Text(0, 0), QString("05/> HELLO   "));
        QCOMPARE(Text(0, 1), QString("9217 (2401h)"));
        QCOMPARE(Text(0, 2), QString("2 (0002h)"));
        QCOMPARE(Text(1, 0), QString("..."));
        QCOMPARE(Text(1, 1), QString(""));
        QCOMPARE(Text(1, 2), QString("4 (0004h)"));
        QCOMPARE(Text(2, 0), QString("02/? DATA    "));
        QVERIFY(browser->windowTitle().endsWith(" - three.ptp"));
        QCOMPARE(browser->Deck().CurrentIndex(), 0);
        // Play needs only a listed tape. Add is for edit mode.
        QVERIFY(browser->SBtnPlay->isEnabled());  // no tape device yet, but a list
        QVERIFY(!browser->SBtnAdd->isEnabled());
    }

    // At the window's default size every cell and heading fits its column and
    // no column lies beyond the list's right edge.
    void columnsFitTheirContentAtTheDefaultSize() {
        // The widest values a block can show: a two-digit number and eight W's. The start is 7C00h
        // (31744), and 60000 bytes give a length field of 59999 (EA5Fh). The headless block of
        // 65000 bytes is listed as FDE8h.
        Bytes t = HeaderBlock(31, '>', 0x7C00, Bytes(60000, 0x11), "WWWWWWWW");
        const Bytes r = PtpRecord(Bytes(65000, 0x22));
        t.insert(t.end(), r.begin(), r.end());
        const std::string path = (dir.path() + "/wide.ptp").toStdString();
        QFile f(QString::fromStdString(path));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(t.data()), static_cast<qint64>(t.size()));
        f.close();
        browser->SetTapeFileName(path);
        browser->show();
        QVERIFY(QTest::qWaitForWindowExposed(browser.get()));
        // Lets queued layout and resize events run after the window is exposed, before the column
        // widths are read.
        QTest::qWait(20);
        QTreeWidget* list = browser->ListViewTape;
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(Text(0, 0), QString("31/> WWWWWWWW"));
        QCOMPARE(Text(0, 1), QString("31744 (7C00h)"));
        QCOMPARE(Text(0, 2), QString("59999 (EA5Fh)"));
        QCOMPARE(Text(1, 2), QString("65000 (FDE8h)"));
        // What the list's own delegate asks for each cell.
        QStyleOptionViewItem opt;
        // Built the way the list's delegate sees a cell: the list's font, its icon size or the
        // style's small icon size, and text. sizeHint widths then compare fairly with columnWidth.
        opt.initFrom(list);
        opt.font = list->font();
        const int icon = list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
        opt.decorationSize = list->iconSize().isValid() ? list->iconSize() : QSize(icon, icon);
        opt.features = QStyleOptionViewItem::HasDisplay;
        for (int c = 0; c < 3; ++c) {
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                const QModelIndex index = list->model()->index(row, c);
                const int need = list->itemDelegate()->sizeHint(opt, index).width();
                QVERIFY2(need <= list->columnWidth(c),
                         qPrintable(QString("row %1 column %2 \"%3\": needs %4, has %5")
                                        .arg(row).arg(c).arg(Text(row, c)).arg(need).arg(list->columnWidth(c))));
            }
            QVERIFY2(list->header()->sectionSizeHint(c) <= list->columnWidth(c), qPrintable(QString("heading %1").arg(c)));
        }
        // A horizontal scroll range of 0 means the columns need no scrolling at all.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2) <= list->viewport()->width());
    }

    // NoUpdate moves the current item to row 1 without touching the selection. The double click
    // then makes that row the deck's current block. PopupMenuPopup recomputes the menu's enabled
    // states from the selection, so it follows each Select.
    void selectionAndMenuStates() {
        browser->SetTapeFileName(Tape());
        Select({1});
        browser->ListViewTape->setCurrentItem(browser->ListViewTape->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
        browser->ListViewTapeDblClick();
        QCOMPARE(browser->Deck().CurrentIndex(), 1);
        QVERIFY(!browser->SBtnDelete->isEnabled());  // not in edit mode
        browser->PopupMenuPopup();
        QVERIFY(browser->PiSaveAsRaw->isEnabled());
        QVERIFY(!browser->PiSaveAsTxt->isEnabled());
        QVERIFY(!browser->PiToHeader->isEnabled());  // edit mode only
        QVERIFY(!browser->PiSaveAsPmd->isEnabled());  // starts headless
        Select({0});
        browser->PopupMenuPopup();
        QVERIFY(browser->PiSaveAsTxt->isEnabled());   // one header block of type ">"
        QVERIFY(browser->PiSaveAsPmd->isEnabled());
        Select({2});
        browser->PopupMenuPopup();
        QVERIFY(!browser->PiSaveAsTxt->isEnabled());
        Select({0, 1, 2});
        browser->PopupMenuPopup();
        QVERIFY(!browser->PiSaveAsPmd->isEnabled());  // header, headless, header
        QVERIFY(browser->PiSaveAsPTP->isEnabled());
    }

    // Selecting the last row enables Up but not Down. SBtnDownUpClick(false) moves DATA from row 2
    // to row 1, and the selection follows it. Deleting then leaves HELLO and the headless block.
    void editModeOperations() {
        const std::string path = Tape();
        browser->SetTapeFileName(path);
        browser->SBtnEditTapeClick();
        QVERIFY(browser->EditMode());
        QVERIFY(browser->SBtnAdd->isEnabled());
        QVERIFY(!browser->SBtnPlay->isEnabled());
        QVERIFY(!browser->SBtnInsertTape->isEnabled());
        Select({2});
        browser->ListViewTapeClick();
        QVERIFY(browser->SBtnDelete->isEnabled());
        QVERIFY(browser->SBtnUp->isEnabled());
        QVERIFY(!browser->SBtnDown->isEnabled());  // the selection ends at the last row
        browser->SBtnDownUpClick(false);
        QCOMPARE(Text(1, 0), QString("02/? DATA    "));
        QCOMPARE(browser->SelectedRows(), (std::vector<int>{1}));
        QVERIFY(browser->SBtnSaveTape->isEnabled());
        browser->SBtnDeleteClick();
        QCOMPARE(browser->ListViewTape->topLevelItemCount(), 2);
        // Edit a header through the editor: OK takes the new values.
        Select({0});
        // The hook runs in place of showing the editor; its return value is taken as the dialog's
        // result.
        prompts.AnswerDialogs<TFormEditTapeHeader>([](TFormEditTapeHeader& e) {
            e.MeNumber->setText("200");
            e.EditName->setText("NEWNAME");
            e.accept();
            return e.result();
        });
        browser->PiEditHeadClick();
        // The number is shown whole, three digits, ahead of the type and the name padded to eight.
        QCOMPARE(Text(0, 0), QString("200/> NEWNAME "));
        // A number above 99 shows whole and stays when only the name changes.
        QString shownNumber;
        prompts.AnswerDialogs<TFormEditTapeHeader>([&shownNumber](TFormEditTapeHeader& e) {
            shownNumber = e.MeNumber->text();
            e.EditName->setText("RENAMED");
            e.accept();
            return e.result();
        });
        Select({0});
        browser->PiEditHeadClick();
        QCOMPARE(shownNumber, QString("200"));
        QCOMPARE(Text(0, 0), QString("200/> RENAMED "));
        // Cancel leaves the block.
        prompts.AnswerDialogs<TFormEditTapeHeader>([](TFormEditTapeHeader& e) {
            e.EditName->setText("OTHER");
            e.reject();
            return e.result();
        });
        Select({0});
        browser->PiEditHeadClick();
        QCOMPARE(Text(0, 0), QString("200/> RENAMED "));
        // To headless and back.
        Select({0});
        // As a headless block, the three data bytes are listed as length 3, the whole count.
        browser->PiToHeadlessClick();
        QCOMPARE(Text(0, 0), QString("..."));
        QCOMPARE(Text(0, 2), QString("3 (0003h)"));
        // Accepting the editor unchanged gives the defaults: number 00, type '?' and the name
        // HEADLESS.
        prompts.AnswerDialogs<TFormEditTapeHeader>([](TFormEditTapeHeader& e) {
            e.accept();
            return e.result();
        });
        Select({0});
        browser->PiToHeaderClick();
        QCOMPARE(Text(0, 0), QString("00/? HEADLESS"));
        // Leaving with changes: No drops them and reloads the file.
        prompts.defaultAnswer = Prompts::Answer::No;
        browser->SBtnEditTapeClick();
        QVERIFY(!browser->EditMode());
        QCOMPARE(browser->ListViewTape->topLevelItemCount(), 3);
        QCOMPARE(Text(0, 0), QString("05/> HELLO   "));
    }

    // Yes on leaving edit mode writes the edited tape to savePath: three blocks less the deleted
    // one leaves two. The deck then plays from the saved file.
    void savingAfterEditsWritesTheTape() {
        browser->SetTapeFileName(Tape());
        browser->SBtnEditTapeClick();
        Select({1});
        browser->SBtnDeleteClick();
        savePath = (dir.path() + "/saved.ptp").toStdString();
        prompts.defaultAnswer = Prompts::Answer::Yes;
        browser->SBtnEditTapeClick();
        QVERIFY(!browser->EditMode());
        QCOMPARE(ReadTapeFile(savePath).blocks.size(), size_t(2));
        QCOMPARE(browser->Deck().TapePath(), savePath);
        // A folder that cannot take the file: the box, and edit mode stays.
        browser->SBtnEditTapeClick();
        Select({0});
        browser->SBtnDeleteClick();
        // The folder "missing" does not exist, so the write fails, one error box is shown and edit
        // mode is kept.
        savePath = (dir.path() + "/missing/x.ptp").toStdString();
        browser->SBtnEditTapeClick();
        QVERIFY(browser->EditMode());
        QCOMPARE(prompts.Errors().size(), 1);
    }

    // Numbers from 0 to 255 are accepted, and 256 is refused with a warning box titled Values. A
    // type of a space and a name of spaces or with 7Fh are refused with a plain box. A start of
    // 65536 in decimal is refused as Values. A '#' starts a start typed while CheckHex is checked.
    void headerEditorOkAndCancel() {
        // The refusal's box: the values box with a warning icon, the type
        // and name boxes without an icon.
        using Kind = FakePrompts::Kind;
        OpenLanguageFilePath(std::string(ORVIK_SOURCE_DIR) + "/resources/Lang/English.ini");
        struct Case {
            const char* number;
            const char* type;
            const char* name;
            const char* start;
            bool hex;
            bool accepted;
            Kind box;
            const char* title;
        };
        const Case cases[] = {
            {"00", "?", "NAME", "#2401", true, true, Kind::Plain, ""},
            {"255", "~", "AB CD", "65535", false, true, Kind::Plain, ""},
            {"256", "?", "NAME", "#0000", true, false, Kind::Warning, "Values"},
            {"00", " ", "NAME", "#0000", true, false, Kind::Plain, "Type"},
            {"00", "\xC3\xA1", "NAME", "#0000", true, false, Kind::Plain, "Type"},
            {"00", "?", "   ", "#0000", true, false, Kind::Plain, "Name"},
            {"00", "?", "N\x7F", "#0000", true, false, Kind::Plain, "Name"},
            {"00", "?", "NAME", "65536", false, false, Kind::Warning, "Values"},
        };
        for (const Case& c : cases) {
            editor->CheckHex->setChecked(c.hex);
            // Resets start and length before each case. Setting the result to Rejected makes a
            // refused accept visible, since a refused accept leaves it unchanged. prompts.Clear()
            // counts only this case's boxes.
            editor->SetValues(0, 9);
            editor->MeNumber->setText(c.number);
            editor->EditType->setText(QString::fromUtf8(c.type));
            editor->EditName->setText(c.name);
            editor->MeStart->setText(c.start);
            editor->setResult(QDialog::Rejected);
            prompts.Clear();
            editor->accept();
            QCOMPARE(editor->result() == QDialog::Accepted, c.accepted);
            QCOMPARE(prompts.boxes.size(), size_t(c.accepted ? 0 : 1));
            if (!c.accepted) {
                QVERIFY2(prompts.boxes[0].kind == c.box, c.title);
                QCOMPARE(prompts.boxes[0].title, QString(c.title));
            }
        }
        // Switching the mode keeps the values; an invalid start becomes 0.
        editor->CheckHex->setChecked(true);
        // 2401h and 10h shown in decimal as five digits each: 09217 and 00016. 99999 is above
        // 65535, so going back to hex shows #0000.
        editor->SetValues(0x2401, 0x10);
        editor->CheckHex->click();
        QCOMPARE(editor->MeStart->displayText(), QString("09217"));
        QCOMPARE(editor->MeLength->displayText(), QString("00016"));
        editor->MeStart->setText("99999");
        editor->CheckHex->click();
        QCOMPARE(editor->MeStart->displayText(), QString("#0000"));
        editor->reject();
        QCOMPARE(editor->result(), int(QDialog::Rejected));
        CloseLanguageFile();
    }

    // A block's name comes from the tape: a '/' in it must not make the
    // offered file name a path into another folder.
    void basicExportOffersTheBlockNameAsOneFileName() {
        // The name comes out as one file name, "a_b.txt": the slash is replaced, the name
        // lower-cased and .txt added. An empty savePath cancels the one file dialog asked.
        Bytes t = HeaderBlock(7, '>', 0x2401, {1, 2, 3}, "A/B");
        const Bytes r = PtpRecord({9, 8, 7, 6});
        t.insert(t.end(), r.begin(), r.end());
        browser->SetTapeFileName(File("slash.ptp", t));
        Select({0});
        savePath.clear();  // the dialog cancelled
        browser->PiSaveAsTxtClick();
        QCOMPARE(prompts.files.size(), size_t(1));
        QCOMPARE(QFileInfo(QString::fromStdString(prompts.files[0].start)).fileName(), QString("a_b.txt"));
    }

    // The text has two CRLF lines. The editor is shown with a name starting PROG.TXT and type '>'
    // that cannot be changed. The new block's source is a temporary file of tokenised program
    // beside the text, and it is removed once the tape is saved.
    void basicImportGoesThroughATemporaryFileOfOurOwn() {
        browser->SetTapeFileName(Tape());
        browser->SBtnEditTapeClick();
        const QString text = dir.path() + "/prog.txt";
        {
            QFile f(text);
            f.open(QIODevice::WriteOnly);
            f.write("10 PRINT \"HI\"\r\n20 END\r\n");
        }
        savePath = text.toStdString();  // the open dialog's answer
        QString editorName, editorType;
        bool typeEnabled = true;
        prompts.AnswerDialogs<TFormEditTapeHeader>([&](TFormEditTapeHeader& e) -> int {
            editorName = e.EditName->text();
            editorType = e.EditType->text();
            typeEnabled = e.EditType->isEnabled();
            e.accept();
            return e.result();
        });
        browser->PiCreateFromTxtClick();
        QCOMPARE(browser->ListViewTape->topLevelItemCount(), 4);
        QVERIFY2(editorName.startsWith("PROG.TXT"), qPrintable(editorName));
        QCOMPARE(editorType, QString(">"));
        QVERIFY(!typeEnabled);
        std::string temp;
        {
            const TapeBlock b = browser->Deck().Blocks().back();
            QCOMPARE(int(b.type), int('>'));
            QCOMPARE(int(b.start), 0x2401);
            temp = b.source;
        }
        // The program lies beside the text, named by the text and a number.
        const QString tempName = QString::fromStdString(temp);
        QCOMPARE(QFileInfo(tempName).absolutePath(), QFileInfo(text).absolutePath());
        const QString tempFile = QFileInfo(tempName).fileName();
        // 9 is the length of "prog.txt-" and 8 that of "-tmp.tmp". What lies between them must be
        // a non-empty run of digits.
        const QString stamp = tempFile.mid(9, tempFile.size() - 9 - 8);
        QVERIFY2(tempFile.startsWith("prog.txt-") && tempFile.endsWith("-tmp.tmp") && !stamp.isEmpty() &&
                     std::all_of(stamp.begin(), stamp.end(), [](QChar c) { return c.isDigit(); }),
                 qPrintable(tempName));
        QVERIFY(QFile::exists(tempName));
        // The temporary file is the only file in the folder whose name contains "tmp".
        QCOMPARE(QDir(dir.path()).entryList({"*tmp*"}, QDir::Files), QStringList{QFileInfo(tempName).fileName()});
        QVERIFY(!QFile::exists(text + ".log"));  // nothing doubtful
        // Written into the tape, it is the tokenised program and its sum;
        // the list then comes from the tape and the temporary file goes.
        savePath = (dir.path() + "/with-basic.ptp").toStdString();
        browser->SBtnSaveTapeClick();
        const TapeBlockList saved = ReadTapeFile(savePath).blocks;
        QCOMPARE(saved.size(), size_t(4));
        QVERIFY(!saved.back().bodySumBad);
        QCOMPARE(int(saved.back().type), int('>'));
        // Two lines of 11 and 6 bytes and the end link: 19 bytes, length field 18.
        QCOMPARE(int(saved.back().length), 18);
        QVERIFY(!QFile::exists(QString::fromStdString(temp)));
    }

    // In edit mode close() is refused even without changes. With changes, Cancel keeps the window
    // open and No drops them, closes it and leaves edit mode.
    void closingWhileEditingIsRefused() {
        browser->SetTapeFileName(Tape());
        browser->show();
        browser->SBtnEditTapeClick();
        QVERIFY(!browser->close());  // no changes: stays open
        QVERIFY(browser->isVisible());
        Select({0});
        browser->SBtnDeleteClick();
        prompts.defaultAnswer = Prompts::Answer::Cancel;
        QVERIFY(!browser->close());
        prompts.defaultAnswer = Prompts::Answer::No;
        QVERIFY(browser->close());
        QVERIFY(!browser->EditMode());
    }

    // A file that is no tape is not inserted, and a box says what is wrong
    // with it (zero bytes are nothing but empty records, and no tape is larger
    // than the most blocks of the largest size); a tape read only in
    // part, or only up to the most blocks a tape is read as, is inserted
    // with a box.
    void filesThatAreNoTapeSaySo() {
        OpenLanguageFilePath(std::string(ORVIK_SOURCE_DIR) + "/resources/Lang/English.ini");
        // A folder named like a tape, so it passes the extension and fails to open.
        QDir(dir.path()).mkdir("folder.ptp");
        // The first count read is 1111h, 4369 bytes, more than the 200 in the file.
        Bytes noCount(200, 0x11);  // a first count of 1111h that the file cannot hold
        Bytes part = PtpRecord({1, 2, 3, 4});
        // After a six-byte record, a count of FFFFh and then 1000 pseudo-random bytes that do not
        // make a whole record.
        part.push_back(0xFF);
        part.push_back(0xFF);
        uint32_t x = 12345;
        // A linear congruential step, keeping the top byte of each state, so the bytes are the
        // same on every run.
        for (int i = 0; i < 1000; ++i) part.push_back(static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24));
        Bytes many;
        // kMaxTapeBlocks + 1 one-byte records. Reading stops at kMaxTapeBlocks, which is the
        // number of rows the case then expects.
        for (size_t i = 0; i <= kMaxTapeBlocks; ++i) {
            const Bytes r = PtpRecord({static_cast<uint8_t>(i)});
            many.insert(many.end(), r.begin(), r.end());
        }
        struct Case {
            const char* name;
            std::string path;
            bool inserted;
            QString text;
            int rows;  // listed afterwards (the tape in the deck has 3)
        } cases[] = {
            {"a folder", (dir.path() + "/folder.ptp").toStdString(), false, "cannot be opened", 3},
            {"a missing file", (dir.path() + "/missing.ptp").toStdString(), false, "cannot be opened", 3},
            {"too short", File("short.ptp", Bytes(64, 0xFF)), false, "holds no tape", 3},
            {"no block", File("nocount.ptp", noCount), false, "holds no tape", 3},
            {"zero bytes", File("zeros.ptp", Bytes(65536, 0)), false, "holds no tape", 3},
            {"random bytes after a block", File("random.ptp", part), true, "Only the first 6 bytes", 1},
            {"more blocks than a tape is read as", File("many.ptp", many), true, "more than 10000 tape blocks",
             static_cast<int>(kMaxTapeBlocks)},
            // A block, then zero bytes (sparse) past the largest tape file: refused unread.
            {"larger than any tape", LargerThanAnyTape(), false, "holds no tape", 3},
        };
        // Each file is tried twice, once opened by path and once through the insert button. Before
        // each try the deck gets the three-block tape again, so a refused file must leave those 3
        // rows.
        for (const Case& c : cases) {
            for (bool insertButton : {false, true}) {
                const QByteArray what = QByteArray(c.name) + (insertButton ? " (insert button)" : " (opened)");
                const std::string tape = Tape();
                browser->SetTapeFileName(tape);
                prompts.boxes.clear();
                if (insertButton) {
                    // The open dialog's answer for the insert button.
                    savePath = c.path;
                    browser->SBtnInsertTapeClick();
                } else {
                    // SetTapeFileName reports whether the file was taken in; a box is shown either
                    // way.
                    QCOMPARE(browser->SetTapeFileName(c.path), c.inserted);
                }
                QVERIFY2(prompts.boxes.size() == 1, what.constData());
                QVERIFY2(prompts.boxes[0].title == "Open tape", what.constData());
                QVERIFY2(prompts.boxes[0].text.contains(c.text), qPrintable(what + ": " + prompts.boxes[0].text));
                QVERIFY2(prompts.boxes[0].text.contains(QFileInfo(QString::fromStdString(c.path)).fileName()),
                         what.constData());
                // A file that is no tape leaves the tape in the deck.
                QCOMPARE(browser->Deck().TapePath(), c.inserted ? c.path : tape);
                QCOMPARE(browser->ListViewTape->topLevelItemCount(), c.rows);
            }
        }
        CloseLanguageFile();
    }

    // The three state pictures differ, and the current row shows its state
    // beside the current-block arrow.
    void editButtonShowsItsEditModePicture() {
        // The button's icon is read in its On or Off state as it is checked, at 16 pixels. Leaving
        // edit mode must give back exactly the first picture.
        browser->SetTapeFileName(Tape());
        auto shown = [this] {
            const QToolButton* b = browser->SBtnEditTape;
            return b->icon().pixmap(16, QIcon::Normal, b->isChecked() ? QIcon::On : QIcon::Off).toImage();
        };
        const QImage normal = shown();
        browser->SBtnEditTapeClick();
        QVERIFY(browser->EditMode());
        const QImage editing = shown();
        QVERIFY(!editing.isNull());
        QVERIFY(editing != normal);
        browser->SBtnEditTapeClick();
        QVERIFY(!browser->EditMode());
        QCOMPARE(shown(), normal);
    }

    // Four blocks: a good one, one whose header sum is off by one bit, one whose header claims 5
    // body bytes while 4 follow a padding zero, and one whose last body byte is off by one bit.
    // Offset 2 skips the record's count. UserRole holds -1 for a good block and the state number
    // otherwise, and these equal the row indices here.
    void statePicturesAreDistinctAlsoOnTheCurrentRow() {
        Bytes t = HeaderBlock(1, '>', 0x2401, {1, 2, 3}, "GOOD");
        Bytes headSum = HeaderBlock(2, '>', 0x2401, {1, 2, 3}, "HEAD");
        headSum[2 + 62] ^= 0x01;
        Bytes length = HeaderBlock(3, '>', 0x2401, {1, 2, 3}, "LENGTH");
        length[2 + 63] = 5;  // a body count of 5, not 4
        length.push_back(0);
        Bytes bodySum = HeaderBlock(4, '>', 0x2401, {1, 2, 3}, "BODY");
        bodySum.back() ^= 0x01;
        for (const Bytes* b : {&headSum, &length, &bodySum}) t.insert(t.end(), b->begin(), b->end());
        browser->SetTapeFileName(File("states.ptp", t));
        QCOMPARE(browser->ListViewTape->topLevelItemCount(), 4);
        for (int r = 0; r < 4; ++r)
            QCOMPARE(browser->ListViewTape->topLevelItem(r)->data(0, Qt::UserRole).toInt(), r == 0 ? -1 : r);
        QVERIFY(!RowPicture(0).isNull());  // current
        const QImage notCurrent[3] = {RowPicture(1), RowPicture(2), RowPicture(3)};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!notCurrent[i].isNull());
            for (int j = 0; j < i; ++j) QVERIFY2(notCurrent[i] != notCurrent[j], qPrintable(QString("%1 %2").arg(i).arg(j)));
        }
        const QImage currentGood = RowPicture(0);
        // Making each bad block current must give a picture unlike both the current good one and
        // its own picture when not current. Row 0, good and no longer current, then has no icon.
        for (int r = 1; r < 4; ++r) {
            browser->Deck().SelectCurrentBlock(r);
            browser->FillListView();
            const QImage current = RowPicture(r);
            QVERIFY2(current != currentGood, qPrintable(QString::number(r)));
            QVERIFY2(current != notCurrent[r - 1], qPrintable(QString::number(r)));
            QVERIFY(RowPicture(0).isNull());
        }
    }

    // Name and type bytes that are control codes show as middle dots.
    void controlCodesInANameAreReadable() {
        // Name bytes 54 to 61 are set to zero. The header sum at 62 is recomputed as the byte sum
        // of 48 to 61, so the block still reads as good and the eight NULs are shown, each as a
        // middle dot.
        Bytes t = HeaderBlock(1, '>', 0x2401, {1, 2, 3}, "X");
        for (int i = 0; i < 8; ++i) t[2 + 54 + i] = 0x00;
        uint8_t sum = 0;
        for (int i = 48; i < 62; ++i) sum = static_cast<uint8_t>(sum + t[2 + i]);
        t[2 + 62] = sum;
        browser->SetTapeFileName(File("nul.ptp", t));
        QCOMPARE(Text(0, 0), QString("01/> ") + QString(8, QChar(0x00B7)));
    }

    // Two headless blocks in a row cannot be told apart in a PMD file: the
    // save is refused with a box and no file is made.
    void savingAsPmdRefusesWhatWouldMergeBlocks() {
        // A header block followed by two headless records, all selected. A PMD file keeps a
        // headless block only at its end, so the save is refused before any file is made.
        OpenLanguageFilePath(std::string(ORVIK_SOURCE_DIR) + "/resources/Lang/English.ini");
        Bytes t = HeaderBlock(1, '?', 0x3000, {1, 2, 3}, "HEAD");
        for (uint8_t seed : {1, 2}) {
            const Bytes r = PtpRecord(Bytes(40, seed));
            t.insert(t.end(), r.begin(), r.end());
        }
        browser->SetTapeFileName(File("two.ptp", t));
        QCOMPARE(browser->ListViewTape->topLevelItemCount(), 3);
        Select({0, 1, 2});
        browser->PopupMenuPopup();
        savePath = (dir.path() + "/two.pmd").toStdString();
        browser->PiSaveAsClick(TapeLayout::Pmd);
        QCOMPARE(prompts.Errors(), QStringList{"Write tape"});
        QVERIFY(prompts.boxes.back().text.contains("PMD file keeps a headless block only as its last block"));
        QVERIFY(!QFile::exists(QString::fromStdString(savePath)));
        CloseLanguageFile();
    }

    // A header part of type 00h with a one-byte body is listed as an empty
    // headless block. Selections that would not open again as the same
    // blocks are refused before anything is written, with the reason.
    void savingWhatWouldNotReadBackSaysWhy() {
        // Row 1 is a header part of type 00h with a one-byte body, which the list shows as an
        // empty headless block. Saving row 2 alone would give a file of its 5 bytes and a 2-byte
        // count, 7 bytes, which is refused. Rows 0 and 1 are refused because the empty block holds
        // no byte.
        OpenLanguageFilePath(std::string(ORVIK_SOURCE_DIR) + "/resources/Lang/English.ini");
        Bytes t = HeaderBlock(1, '?', 0x3000, {1, 2, 3}, "HEAD");
        for (const Bytes& more : {HeaderBlock(2, 0, 0, {0x42}, "EMPTY"), PtpRecord(Bytes(5, 7))})
            t.insert(t.end(), more.begin(), more.end());
        browser->SetTapeFileName(File("three.ptp", t));
        QCOMPARE(browser->ListViewTape->topLevelItemCount(), 3);
        struct Case {
            std::initializer_list<int> rows;
            const char* text;
        } cases[] = {
            {{2}, "a tape file of only 7 bytes"},
            {{0, 1}, "holds no byte"},
        };
        for (const Case& c : cases) {
            prompts.boxes.clear();
            Select(c.rows);
            // Updates the menu's states for the selection before saving, as the menu would when
            // opened.
            browser->PopupMenuPopup();
            savePath = (dir.path() + "/part.ptp").toStdString();
            browser->PiSaveAsClick(TapeLayout::Ptp);
            QCOMPARE(prompts.Errors(), QStringList{"Write tape"});
            QVERIFY2(prompts.boxes.back().text.contains(c.text), qPrintable(prompts.boxes.back().text));
            QVERIFY(!QFile::exists(QString::fromStdString(savePath)));
        }
        CloseLanguageFile();
    }

    // Files made through the dialogs get the lower-case extensions of the filters.
    void newFilesGetLowerCaseExtensions() {
        // An empty savePath cancels every dialog. Each file request records the extension its
        // filter offers, and each must be lower case.
        browser->SetTapeFileName(Tape());
        savePath.clear();  // every dialog cancelled
        browser->SBtnSaveTapeClick();
        QCOMPARE(prompts.files.back().ext, std::string("ptp"));
        Select({0});
        browser->PiSaveAsClick(TapeLayout::Pmd);
        QCOMPARE(prompts.files.back().ext, std::string("pmd"));
        browser->PiSaveAsClick(TapeLayout::Ptp);
        QCOMPARE(prompts.files.back().ext, std::string("ptp"));
        std::string path;
        // path is filled in only by a dialog that answers, and this one is cancelled.
        browser->AskSaveTapeFile(path);
        QCOMPARE(prompts.files.back().ext, std::string("ptp"));
        browser->SBtnInsertTapeClick();
        QCOMPARE(prompts.files.back().ext, std::string("ptp"));
    }

    // The test's own windows are dropped so the main window's browser is the only one. The program
    // folder is a fresh TestProgramDir, set as the override for this form.
    void mainWindowHandsTapesOverAndRefusesToCloseWhileEditing() {
        browser.reset();
        editor.reset();
        TestProgramDir prog;
        QVERIFY(prog.Make());
        TFormMain::SetProgramDirOverride(prog.Path().toStdString());
        {
            TFormMain form(prompts);
            form.show();
            TFormTapeBrowser* b = form.TapeBrowser();
            QVERIFY(b);
            QVERIFY(form.findChild<QObject*>("MiTapeBrowser"));
            QVERIFY(form.findChild<QObject*>("MiOpenTape"));
            QVERIFY(form.OpenTapeFile(QString::fromStdString(Tape())));
            QVERIFY(b->isVisible());
            QCOMPARE(b->ListViewTape->topLevelItemCount(), 3);
            // A .psn file is no tape, so OpenTapeFile refuses it without a box.
            QVERIFY(!form.OpenTapeFile(dir.path() + "/x.psn"));
            // A file that holds no tape: a box, and the tape stays.
            const size_t boxes = prompts.boxes.size();
            // A ten-byte file of zeros is a tape file by its extension, so it is taken, but a box
            // tells that it holds no tape and the three blocks stay. Opening it by name shows the
            // box again.
            QVERIFY(form.OpenTapeFile(QString::fromStdString(File("short.ptp", Bytes(10, 0)))));
            QCOMPARE(prompts.boxes.size(), boxes + 1);
            QCOMPARE(b->ListViewTape->topLevelItemCount(), 3);
            form.OpenFileByName(dir.filePath("short.ptp").toStdString());
            QCOMPARE(prompts.boxes.size(), boxes + 2);
            // An action recording is made with the lower-case extension.
            form.MiCreatePrcClick();
            QCOMPARE(prompts.files.back().ext, std::string("prc"));
            b->SBtnEditTapeClick();
            // While the browser edits, the main window neither takes a tape nor closes. Leaving
            // edit mode with no changes then lets it close.
            QVERIFY(!form.OpenTapeFile(QString::fromStdString(Tape())));  // editing: not taken
            QVERIFY(!form.close());
            QVERIFY(form.isVisible());
            b->SBtnEditTapeClick();
            QVERIFY(!b->EditMode());
            QVERIFY(form.close());
        }
        // The override is cleared after the form's scope has ended, so later tests use the default
        // program folder.
        TFormMain::SetProgramDirOverride("");
    }
};

QTEST_MAIN(TapeBrowserTest)
#include "TapeBrowserTest.moc"

/*
 * The tape browser's pop-up menu handlers set which items are enabled from the selection and edit
 * mode, and they add files as blocks, turn blocks into headed or headless ones, edit headers, save
 * selections, raw blocks and BASIC text, and import BASIC text as a block. Header dialogs all go
 * through EditFields, which fills the shared header editor and runs it centred on the browser.
 * Dialogs run inside a TapeDeck::BusyScope or a DialogHold, so tape requests wait and, under a
 * hold, the machine is paused. A successful change goes to the deck, enables the save button and
 * redraws the list with FillListView.
 */
#include "tools/tape/window/TapeBrowser.h"

// The pop-up menu: adding, converting, editing and saving blocks, and the
// BASIC export and import.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <cctype>
#include <chrono>
#include <memory>

#include "common/Lang.h"
#include "common/Paths.h"
#include "ui/WindowPlacement.h"
#include "tools/tape/BasicFiles.h"
#include "tools/tape/BasicText.h"
#include "tools/tape/HeaderRules.h"
#include "tools/tape/window/EditTapeHeader.h"
#include "tools/tape/window/TapeBrowserText.h"

using namespace tapebrowser;

// Only the first selected row decides the header-dependent items. Saving as PTP needs just a
// selection, while adding, converting, editing and repairing also need edit mode.
void TFormTapeBrowser::PopupMenuPopup() {
    const std::vector<int> rows = SelectedRows();
    const TapeBlockList blocks = deck.Blocks();
    const size_t n = rows.size();
    const bool edit = deck.EditMode();
    // The row is checked against a copy of the block list, so a selection past its end gives a
    // null block instead of an out-of-range index.
    const TapeBlock* b = n > 0 && rows[0] < static_cast<int>(blocks.size()) ? &blocks[rows[0]] : nullptr;
    const bool header = b && b->IsHeader();
    PiDelSel->setEnabled(n > 0 && edit);
    PiSaveAsPTP->setEnabled(n > 0);
    PiAddFileAsHeaderBlock->setEnabled(edit);
    PiAddFileAsHeadless->setEnabled(edit);
    PiCreateFromTxt->setEnabled(edit);
    PiSaveAsRaw->setEnabled(n == 1);
    PiToHeadless->setEnabled(n == 1 && header && edit);
    // Text export is offered only for a header block of type '>', the type AddFile gives a BASIC
    // program added with tag 2.
    PiSaveAsTxt->setEnabled(n == 1 && header && b->type == '>');
    PiToHeader->setEnabled(n == 1 && b && !header && edit);
    PiEditHead->setEnabled(n == 1 && header && edit);
    PiRepairBlockCRC->setEnabled(n == 1 && header && b->bodySumBad && edit);
    PiSaveAsPmd->setEnabled(n > 0 && deck.CanSaveAsPmd(rows));
}

// Without a header editor this counts as a rejected dialog. Otherwise the editor is sized first,
// so that its width and height centre its frame on the browser's frame, and then it runs modally
// through prompts.
int TFormTapeBrowser::RunEditor() {
    if (!headerEditor) return QDialog::Rejected;
    const QRect r = frameGeometry();
    headerEditor->adjustSize();
    PlaceWindowFrame(headerEditor, r.center() - QPoint(headerEditor->width() / 2, headerEditor->height() / 2));
    return prompts->Exec(*headerEditor);
}

// With a block, the number, type and trimmed name come from that block. Without one, the number is
// "00", the type is '?' when type and start can be edited and '>' when they cannot, and the given
// name is used. The result is false when there is no editor or the dialog is not accepted.
bool TFormTapeBrowser::EditFields(TapeHeaderFields& fields, const TapeBlock* block, const std::string& name,
                                  int32_t start, int32_t length, bool typeAndStartEnabled, uint16_t* startOut) {
    if (!headerEditor) return false;
    TFormEditTapeHeader& e = *headerEditor;
    if (block) {
        e.MeNumber->setText(QString::fromStdString(FormatBlockNumber(block->number)));
        e.EditType->setText(QString(QLatin1Char(static_cast<char>(block->type))));
        e.EditName->setText(QString::fromStdString(BlockNameText(*block)).trimmed());
    } else {
        e.MeNumber->setText("00");
        e.EditType->setText(typeAndStartEnabled ? "?" : ">");
        e.EditName->setText(QString::fromStdString(name));
    }
    e.EditType->setEnabled(typeAndStartEnabled);
    e.MeStart->setEnabled(typeAndStartEnabled);
    e.SetValues(start, length);
    if (RunEditor() != QDialog::Accepted) return false;
    uint16_t s = 0, l = 0;
    e.GetValues(s, l);
    // A negative block number from the editor becomes 0.
    fields = MakeHeaderFields(std::max(e.Number(), 0), e.EditType->text().toStdString(), s,
                              e.EditName->text().toStdString());
    if (startOut) *startOut = s;
    return true;
}

// Tag 2 takes the given file without asking. Any other tag opens a file dialog while the deck is
// busy, and cancelling it adds nothing.
void TFormTapeBrowser::PiAddFileToTapeClick(int tag, const std::string& file) {
    std::string path = file;
    if (tag != 2) {
        bool ok = false;
        {
            TapeDeck::BusyScope busy(deck);
            ok = FileDialog(false, FileKind::TapeAddition, "text.AddFileDlg.Title", "text.AddFileDlg.Filter", "", path);
        }
        if (!ok) return;
    }
    AddFile(tag, path);
}

// Tag 1 builds a headless block from the file. Tag 2 builds a BASIC header block with a fixed type
// and start. Any other tag builds a header block from what the user enters in the editor.
void TFormTapeBrowser::AddFile(int tag, const std::string& path) {
    int32_t size = 0;
    if (TapeFileError e = CheckFileForBlock(path, tag != 1, &size)) {
        ShowFileError(e);
        return;
    }
    TapeBlock block;
    if (tag == 1) {
        if (TapeFileError e = MakeHeadlessBlock(path, block)) {
            ShowFileError(e);
            return;
        }
    } else {
        DialogHold hold(*this);
        TapeHeaderFields fields;
        // The editor is shown size - 1 as the length, so a 256-byte file shows 255. For tag 2 the
        // start is kBasicStart and the type and start fields are disabled.
        if (!EditFields(fields, nullptr, HeaderNameForFile(path), tag == 2 ? kBasicStart : 0, size - 1, tag != 2,
                        nullptr))
            return;
        // The type and start are set again after the dialog, so a BASIC block always gets '>' and
        // kBasicStart, whatever the editor returned.
        if (tag == 2) {
            fields.type = '>';
            fields.start = kBasicStart;
        }
        if (TapeFileError e = MakeHeaderBlock(path, fields, block)) {
            ShowFileError(e);
            return;
        }
    }
    // Only a block made from the current BASIC temp file shares basicTemp, so the TempSource stays
    // with that block.
    if (tag == 2 && path == basicTempFile) block.temp = basicTemp;
    deck.AddBlock(std::move(block));
    SBtnSaveTape->setEnabled(true);
    FillListView();
}

void TFormTapeBrowser::PiEditHeadClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    const TapeBlockList blocks = deck.Blocks();
    // b refers into the local copy of the list, which lives on through the dialog.
    const TapeBlock& b = blocks[rows[0]];
    {
        DialogHold hold(*this);
        TapeHeaderFields fields;
        if (EditFields(fields, &b, "", b.start, b.length, true, nullptr)) {
            deck.EditHeader(rows[0], fields);
            SBtnSaveTape->setEnabled(true);
        }
    }
    // The list is redrawn after the hold ends, even when the dialog was cancelled.
    FillListView();
}

void TFormTapeBrowser::PiRepairBlockCRCClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    deck.RepairBlock(rows[0]);
    FillListView();
}

void TFormTapeBrowser::PiToHeadlessClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    if (!deck.ToHeadless(rows[0])) {
        QApplication::beep();
        return;
    }
    SBtnSaveTape->setEnabled(true);
    FillListView();
}

void TFormTapeBrowser::PiToHeaderClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    const TapeBlock b = deck.Blocks()[rows[0]];
    // A block with no data cannot get a header, so it beeps instead. This also keeps length - 1
    // below from going negative.
    if (b.length == 0) {
        QApplication::beep();
        return;
    }
    {
        DialogHold hold(*this);
        TapeHeaderFields fields;
        // The editor starts with the name HEADLESS, start 0 and the last offset of the data as its
        // length.
        if (EditFields(fields, nullptr, "HEADLESS", 0, b.length - 1, true, nullptr)) {
            if (TapeFileError e = deck.ToHeader(rows[0], fields))
                ShowFileError(e);
            else
                SBtnSaveTape->setEnabled(true);
        }
    }
    FillListView();
}

// The Pmd layout uses the second filter and the pmd extension, and every other layout uses ptp.
// Only the deck is held busy here; the machine is not paused.
void TFormTapeBrowser::PiSaveAsClick(TapeLayout layout) {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    TapeDeck::BusyScope busy(deck);
    std::string path;
    const bool pmd = layout == TapeLayout::Pmd;
    if (TapeDialog(true, pmd ? "text.SaveTapeDlg.Filter2" : "text.SaveTapeDlg.Filter", pmd ? "pmd" : "ptp", path))
        if (TapeFileError e = deck.SaveSelection(rows, layout, path)) ShowFileError(e);
}

void TFormTapeBrowser::PiSaveAsRawClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    // The hold covers both the dialog and the export.
    DialogHold hold(*this);
    std::string path;
    if (FileDialog(true, FileKind::RawBlock, "text.SaveTapeDlg.Title", "text.SaveTapeDlg.Filter2", "", path))
        if (TapeFileError e = ExportRawBlock(deck.Blocks()[rows[0]], path)) ShowFileError(e);
}

void TFormTapeBrowser::PiSaveAsTxtClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1) return;
    const TapeBlock b = deck.Blocks()[rows[0]];
    if (!b.IsHeader()) return;
    std::string path = BlockNameText(b);
    // A name of the folder the dialog starts in: a '/' cannot be in it.
    for (char& c : path) c = c == '/' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    path += ".txt";
    DialogHold hold(*this);
    if (FileDialog(true, FileKind::BasicText, "text.SaveBasicDlg.Title", "text.SaveBasicDlg.Filter", "", path)) {
        std::vector<uint8_t> body;
        if (TapeFileError e = ReadBlockBody(b, body)) {
            ShowFileError(e);
        } else {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The block's last byte is the sum, so it is left out of the text; an empty body gives
            // 0 bytes.
            const size_t data = body.empty() ? 0 : body.size() - 1;  // without the sum byte
            const BasicExport text = DetokeniseBasic(body.data(), data);
            const TapeFileError written = ExportBasicFile(path, text);
            QApplication::restoreOverrideCursor();
            if (written) {
                ShowFileError(written);
            } else if (text.truncated) {
                prompts->Warning(this, QLang("err.ExportBasic.Title"),
                                 QString::fromStdString(LangTextArg(kSection, "err.ExportBasic.Message", path)));
            }
        }
    }
}

// The text is tokenised, and any import log is written beside it as a .log file before the user is
// asked whether to go on. The program is stored in a temp file and then added as a BASIC block
// through tag 2, which opens the header editor.
void TFormTapeBrowser::PiCreateFromTxtClick() {
    if (!deck.EditMode()) return;
    TapeFileError stored;
    {
        TapeDeck::BusyScope busy(deck);
        std::string textFile;
        if (!FileDialog(false, FileKind::BasicText, "text.OpenTextFileDlg.Title", "text.OpenTextFileDlg.Filter", "", textFile)) return;
        DialogHold hold(*this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BasicImport program;
        if (ImportBasicFile(textFile, program)) {
            QApplication::restoreOverrideCursor();
            prompts->Warning(this, QLang("err.OpenTape.Title"),
                             QString::fromStdString(LangTextArg(kSection, "err.OpenTape.Message", textFile)));
            return;
        }
        if (!program.log.empty()) {
            const std::string logFile = textFile + ".log";
            if (TapeFileError e = WriteBasicLogFile(logFile, BasicLogText(program.log, kSection))) {
                QApplication::restoreOverrideCursor();
                ShowFileError(e);
                return;
            }
            QApplication::restoreOverrideCursor();
            const QString title = QLang("err.ImportBasic.Title");
            const QString text =
                QString::fromStdString(LangTextArgs(kSection, "err.ImportBasic.Message", textFile, logFile));
            const Prompts::Answer a = prompts->QuestionCancel(this, title, text, Prompts::Look::Warning);
            // No opens the log and stops, Cancel only stops, and Yes goes on with the import.
            if (a == Prompts::Answer::No) prompts->OpenUrl(QUrl::fromLocalFile(QString::fromStdString(logFile)));
            if (a != Prompts::Answer::Yes) return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // The tokenised program waits beside the text, in a file of its own
        // named by the milliseconds since the system started, until the tape
        // is written or the block dropped.
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        stored = WriteTempProgram(textFile, static_cast<uint32_t>(ms.count()), program.bytes, basicTempFile);
        QApplication::restoreOverrideCursor();
    }
    // The store error is shown only after the busy scope and the hold above have ended.
    if (stored) {
        ShowFileError(stored);
        return;
    }
    // The block shares the file; when the editor is cancelled it goes here.
    basicTemp = std::make_shared<TempSource>(basicTempFile);
    PiAddFileToTapeClick(2, basicTempFile);
    // After this reset, only a block that was added still holds the TempSource.
    basicTemp.reset();
}

/*
 * Modal dialog for a tape block's header: a number, a one-character type, a name of up to eight
 * characters, a start address and a length that is only shown. The caller puts start and length in
 * with SetValues and takes them back with GetValues. Both live in the members start and length,
 * and ShowValues writes them into the two masked boxes in hex or decimal, as the check box says.
 * Switching the check box first reads the boxes in the base they were shown in, then shows them
 * again in the new one. accept checks type, name, number and values in that order and closes the
 * dialog only when all of them pass.
 */
#include "tools/tape/window/EditTapeHeader.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "common/Lang.h"
#include "tools/tape/HeaderRules.h"

namespace {
// Language section that the warning and message keys below are looked up in.
constexpr const char* kSection = "FormEditTapeHeader";
// Qt input masks: the hex one turns letters to upper case and shows a literal '#' before up to
// four alphanumeric characters; the decimal one takes up to five digits. Both show blanks as
// spaces.
const char* kHexMask = ">\\#nnnn; ";
const char* kDecMask = "00000; ";
}  // namespace

TFormEditTapeHeader::TFormEditTapeHeader(QWidget* parent) : QDialog(parent) {
    setObjectName("FormEditTapeHeader");
    setWindowTitle(QString::fromUtf8("Hlavička súboru"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    auto label = [this, grid](const char* name, const char* text, int row) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(name);
        grid->addWidget(l, row, 0);
    };
    auto edit = [this, grid](const char* name, int row) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        grid->addWidget(e, row, 1);
        return e;
    };
    label("LblNumber", "Číslo:", 0);
    MeNumber = edit("MeNumber", 0);
    MeNumber->setMaxLength(3);
    // Only digits and spaces get through, three at most; whether they form a valid number is left
    // to ParseBlockNumber when OK is pressed.
    MeNumber->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9 ]{0,3}"), MeNumber));
    label("LblType", "Typ:", 1);
    EditType = edit("EditType", 1);
    EditType->setMaxLength(1);
    EditType->setText("?");
    label("LblName", "Meno:", 2);
    EditName = edit("EditName", 2);
    EditName->setMaxLength(8);
    label("LblStart", "Štart:", 3);
    MeStart = edit("MeStart", 3);
    MeStart->setToolTip(QString::fromUtf8("Začiatočná adresa"));
    label("LblLength", "Dĺžka:", 4);
    MeLength = edit("MeLength", 4);
    MeLength->setToolTip(QString::fromUtf8("Dĺžka súboru"));
    // The length box is disabled and read-only, yet ReadValues still parses its text back into
    // length.
    MeLength->setEnabled(false);
    MeLength->setReadOnly(true);
    CheckHex = new QCheckBox(QString::fromUtf8("Hexa hodnoty"), this);
    CheckHex->setObjectName("CheckHex");
    CheckHex->setChecked(true);
    grid->addWidget(CheckHex, 5, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    BtnOK = new QPushButton("OK", this);
    BtnOK->setObjectName("BtnOK");
    BtnOK->setDefault(true);
    BtnCancel = new QPushButton(QString::fromUtf8("Zrušiť"), this);
    BtnCancel->setObjectName("BtnCancel");
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnCancel);
    grid->addLayout(buttons, 6, 0, 1, 2);
    resize(164, 189);
    // OK runs the overridden accept, so the checks decide whether the dialog closes.
    connect(BtnOK, &QPushButton::clicked, this, &TFormEditTapeHeader::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &TFormEditTapeHeader::reject);
    connect(CheckHex, &QCheckBox::clicked, this, [this] { CheckHexClick(); });
    // CheckHex starts checked, so the first values appear in hex.
    ShowValues();
}

// The mask is set before the text so the text is fitted to the mask of the new base. shownHex
// records that base so later reads parse the boxes in the same one.
void TFormEditTapeHeader::ShowValues() {
    const bool hex = CheckHex->isChecked();
    MeStart->setInputMask(hex ? kHexMask : kDecMask);
    MeLength->setInputMask(hex ? kHexMask : kDecMask);
    MeStart->setText(QString::fromStdString(FormatHeaderValue(static_cast<unsigned>(start), hex)));
    MeLength->setText(QString::fromStdString(FormatHeaderValue(static_cast<unsigned>(length), hex)));
    shownHex = hex;
}

void TFormEditTapeHeader::SetValues(int32_t s, int32_t l) {
    start = s;
    length = l;
    ShowValues();
}

// Only the low 16 bits are kept, so 65537 would come back as 1.
void TFormEditTapeHeader::GetValues(uint16_t& s, uint16_t& l) const {
    s = static_cast<uint16_t>(start);
    l = static_cast<uint16_t>(length);
}

// Spaces are trimmed first; a negative result marks a number that does not parse, which accept
// refuses.
int TFormEditTapeHeader::Number() const { return ParseBlockNumber(MeNumber->text().trimmed().toStdString()); }

bool TFormEditTapeHeader::ReadValues(bool hex, bool withMessage) {
    const bool ok = ReadHeaderValues(MeStart->displayText().toStdString(), MeLength->displayText().toStdString(),
                                     hex, start, length);
    if (!ok && withMessage) prompts->WarningKey(this, kSection, "err.Values");
    return ok;
}

// Reading in shownHex, not in the box's new state, keeps the value: a start of 4096 shown in hex
// is read back in hex as 4096 and then shown in decimal.
void TFormEditTapeHeader::CheckHexClick() {
    // The values as shown, read in the mode they are shown in.
    ReadValues(shownHex, false);
    ShowValues();
}

// The type and name boxes carry no icon; the values box a warning.
bool TFormEditTapeHeader::CheckType() {
    // The leading :: calls the free check from HeaderRules; without it the call would reach this
    // member function and recurse.
    switch (::CheckType(EditType->text().toStdString())) {
        case HeaderCheck::Ok:
            return true;
        case HeaderCheck::TypeEmpty:
            prompts->PlainKey(this, kSection, "err.FileType1");
            break;
        default:
            prompts->PlainKey(this, kSection, "err.FileType2");
            break;
    }
    // A failed check leaves the focus on the box at fault, for both kinds of message.
    EditType->setFocus();
    return false;
}

bool TFormEditTapeHeader::CheckName() {
    switch (::CheckName(EditName->text().toStdString())) {
        case HeaderCheck::Ok:
            return true;
        case HeaderCheck::NameEmpty:
            prompts->PlainKey(this, kSection, "err.FileName1");
            break;
        default:
            prompts->PlainKey(this, kSection, "err.FileName2");
            break;
    }
    EditName->setFocus();
    return false;
}

// Each failing step puts the focus on its own box and keeps the dialog open; QDialog::accept runs
// only after all four checks pass, and the values read in the current base are then in start and
// length.
void TFormEditTapeHeader::accept() {
    if (!CheckType() || !CheckName()) return;
    if (Number() < 0) {
        prompts->WarningKey(this, kSection, "err.Values");
        MeNumber->setFocus();
        return;
    }
    if (!ReadValues(CheckHex->isChecked(), true)) {
        MeStart->setFocus();
        return;
    }
    QDialog::accept();
}

// Shows the stored values each time the dialog opens, so text from an earlier cancelled edit is
// replaced by start and length.
void TFormEditTapeHeader::showEvent(QShowEvent* event) {
    ShowValues();
    QDialog::showEvent(event);
}

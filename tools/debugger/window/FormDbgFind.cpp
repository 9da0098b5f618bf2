/*
 * A tool window that builds a SearchPattern of eight positions from three typed-over fields: the
 * values, their masks, and the same bytes as characters. Each field change is parsed, and only the
 * first position that differs goes into the pattern. Rewrite then redraws every field from the
 * pattern, with updating set so the redraw is not read back. A position's checkbox is ticked when
 * the position first changes, and clearing the box wipes that position. Find calls findNext, then
 * hides the window once the keyboard has left it.
 */
#include "tools/debugger/window/FormDbgFind.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "tools/debugger/window/DbgWindowUtils.h"

TFormDbgFind::TFormDbgFind(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName("FormDbgFind");
    setWindowTitle("Find");
    auto* grid = new QGridLayout(this);
    radioValues = new QRadioButton("Values", this);
    radioValues->setObjectName("RadioValues");
    radioAscii = new QRadioButton("Text", this);
    radioAscii->setObjectName("RadioAscii");
    radioValues->setChecked(true);
    values = new QLineEdit(this);
    values->setObjectName("MeEditValues");
    masks = new QLineEdit(this);
    masks->setObjectName("MeEditMask");
    masks->setEnabled(false);
    ascii = new QLineEdit(this);
    ascii->setObjectName("MeEditAscii");
    ascii->setEnabled(false);
    // Eight characters at places 1, 5, ..., 29 fit within 30.
    ascii->setMaxLength(30);
    ascii->setContextMenuPolicy(Qt::NoContextMenu);  // typed over: no paste
    checkMask = new QCheckBox("Mask", this);
    checkMask->setObjectName("CheckMask");
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    for (QLineEdit* e : {values, masks, ascii}) {
        e->setFont(fixed);
        // The form filters keys and clicks for all three fields; eventFilter does the typing over
        // and the click placement.
        e->installEventFilter(this);
    }
    grid->addWidget(radioValues, 0, 0);
    grid->addWidget(values, 0, 1, 1, 8);
    grid->addWidget(radioAscii, 1, 0);
    grid->addWidget(ascii, 1, 1, 1, 8);
    grid->addWidget(checkMask, 2, 0);
    grid->addWidget(masks, 2, 1, 1, 8);
    for (int i = 0; i < 8; ++i) {
        checkVal[i] = new QCheckBox(QString::number(i + 1), this);
        checkVal[i]->setObjectName(QString("CheckVal%1").arg(i + 1));
        grid->addWidget(checkVal[i], 3, i + 1);
        connect(checkVal[i], &QCheckBox::clicked, this, [this, i] { CheckValClick(i); });
    }
    btnFind = new QPushButton("Find", this);
    btnFind->setObjectName("BtnFind");
    btnFind->setEnabled(false);
    grid->addWidget(btnFind, 4, 8);
    connect(btnFind, &QPushButton::clicked, this, &TFormDbgFind::BtnFindClick);
    connect(values, &QLineEdit::textEdited, this, &TFormDbgFind::MeEditValuesChange);
    connect(values, &QLineEdit::editingFinished, this, &TFormDbgFind::MeEditValuesChange);
    connect(masks, &QLineEdit::textEdited, this, &TFormDbgFind::MeEditMaskChange);
    connect(masks, &QLineEdit::editingFinished, this, &TFormDbgFind::MeEditMaskChange);
    connect(ascii, &QLineEdit::textEdited, this, &TFormDbgFind::MeEditAsciiChange);
    connect(checkMask, &QCheckBox::clicked, this, &TFormDbgFind::CheckMaskClick);
    auto radio = [this] {
        values->setEnabled(radioValues->isChecked());
        ascii->setEnabled(radioAscii->isChecked());
        QLineEdit* on = radioValues->isChecked() ? values : ascii;
        on->setFocus();
        // Hexadecimal values start after their group's '#' and characters start at place 1, so
        // both use position 1; decimal values start at 0.
        on->setCursorPosition(radioValues->isChecked() && !decimal ? 1 : radioAscii->isChecked() ? 1 : 0);
    };
    connect(radioValues, &QRadioButton::clicked, this, radio);
    connect(radioAscii, &QRadioButton::clicked, this, radio);
    // Sets both input masks and fills the fields from the pattern.
    SetRadix(false);
}

bool TFormDbgFind::eventFilter(QObject* watched, QEvent* event) {
    // The character field is typed over at the places 1, 5, ..., 29.
    if (watched == ascii && event->type() == QEvent::KeyPress)
        return dbgwin::TypeOverKey(ascii, static_cast<QKeyEvent*>(event), 4, 1, QChar('.'));
    // A middle click would paste the selection into the typed-over field.
    if (watched == ascii && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton)
        return true;  // no pasted selection
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // After the field's own handling of the release, which may still move the selection.
        auto* field = static_cast<QLineEdit*>(watched);
        // The queued call runs once the field has finished with the release. Only the three fields
        // install this filter, so the cast covers a field.
        if (field == ascii)
            QMetaObject::invokeMethod(this, [this] { MeEditAsciiClick(); }, Qt::QueuedConnection);
        else if (field == values || field == masks)
            QMetaObject::invokeMethod(this, [this, field] { MeEditValueClick(field); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void TFormDbgFind::MeEditValueClick(QLineEdit* field) {
    if (field->hasSelectedText() && field->selectedText().size() > 1) return;  // a drag selected more
    // Values are groups of four characters, starting at 0 in decimal and at 1 after the
    // hexadecimal '#'.
    dbgwin::SelectPlaceAtCaret(field, 4, decimal ? 0 : 1);
}

void TFormDbgFind::MeEditAsciiClick() {
    if (ascii->hasSelectedText() && ascii->selectedText().size() > 1) return;
    dbgwin::SelectPlaceAtCaret(ascii, 4, 1);
}

void TFormDbgFind::SetRadix(bool dec) {
    decimal = dec;
    // setInputMask rewrites the fields' text, so updating keeps FieldChange from reading that text
    // back.
    updating = true;
    // Eight groups of three decimal digits, or eight groups of a literal '#' and two hexadecimal
    // digits that '>' upper-cases; blanks show as spaces.
    const QString mask = decimal ? "999 999 999 999 999 999 999 999; " : ">\\#HH \\#HH \\#HH \\#HH \\#HH \\#HH \\#HH \\#HH; ";
    values->setInputMask(mask);
    masks->setInputMask(mask);
    updating = false;
    // The pattern is redrawn in the new radix.
    Rewrite();
}

void TFormDbgFind::Rewrite() {
    updating = true;
    values->setText(QString::fromStdString(dbg::FormatBytes(p.pattern, decimal)));
    masks->setText(QString::fromStdString(dbg::FormatBytes(p.mask, decimal)));
    ascii->setText(QString::fromStdU16String(dbg::FormatAscii(p.chars)));
    updating = false;
}

bool TFormDbgFind::FindEnabled() const { return btnFind->isEnabled(); }

// Acts only on a position whose box is still clear: it ticks the box and enables Find. For a value
// or character edit it also sets the mask to 0xFF so the whole byte is compared, while a mask edit
// keeps the mask that was typed.
void TFormDbgFind::EnableByte(int i, bool valueChange) {
    if (checkVal[i]->isChecked()) return;
    checkVal[i]->setChecked(true);
    btnFind->setEnabled(true);
    if (valueChange) p.mask[i] = 0xFF;
}

void TFormDbgFind::UpdateFindButton() { btnFind->setEnabled(p.Any()); }

bool TFormDbgFind::FieldChange(QLineEdit* field, uint8_t* bytes, bool valueField) {
    if (updating) return false;
    uint8_t b[8];
    const int r = dbg::ParseBytes(field->text().toStdString(), decimal, b);
    if (r < 0) {
        field->setFocus();
        // A negative result marks the failing character at -r - 2, which is selected for
        // correction.
        field->setSelection(-r - 2, 1);
        dbgwin::Beep();
        return false;
    }
    if (r == 0) {
        dbgwin::Beep();  // fewer than eight values
        return false;
    }
    // One keystroke changes one value, so the first difference is the edited one. A value from 32
    // to 126 also becomes its character in the character field, and any other value shows as '.'.
    for (int i = 0; i < 8; ++i) {
        if (b[i] == bytes[i]) continue;
        bytes[i] = b[i];
        EnableByte(i, valueField);
        if (valueField) p.chars[i] = b[i] >= 32 && b[i] <= 126 ? char16_t(b[i]) : u'.';
        break;
    }
    // setText in Rewrite moves the caret, so the caret is put back for the next keystroke.
    const int caret = field->cursorPosition();
    Rewrite();
    field->setCursorPosition(caret);
    return true;
}

// Find is not re-evaluated here; EnableByte turns it on when a value first changes.
void TFormDbgFind::MeEditValuesChange() { FieldChange(values, p.pattern, true); }

void TFormDbgFind::MeEditMaskChange() {
    if (FieldChange(masks, p.mask, false)) UpdateFindButton();
}

void TFormDbgFind::MeEditAsciiChange() {
    if (updating) return;
    const std::u16string t = ascii->text().toStdU16String();
    for (int i = 0; i < 8; ++i) {
        // Character i sits at 4 * i + 1, so i 2 is read at 9.
        const size_t at = static_cast<size_t>(4 * i + 1);
        if (at >= t.size()) break;
        const char16_t c = t[at];
        // Unchanged characters and control characters are skipped.
        if (c == p.chars[i] || c < 32 || c == 127) continue;
        p.chars[i] = c;
        // Only the low byte of the character is searched for.
        p.pattern[i] = static_cast<uint8_t>(c & 0xFF);
        EnableByte(i, true);
        break;
    }
    const int caret = ascii->cursorPosition();
    Rewrite();
    ascii->setCursorPosition(caret);
    UpdateFindButton();
}

void TFormDbgFind::CheckValClick(int i) {
    if (checkVal[i]->isChecked()) {
        p.mask[i] = 0xFF;
    } else {
        // Clearing a box removes the position from the search entirely: pattern, mask and
        // character are all reset.
        p.pattern[i] = 0;
        p.mask[i] = 0;
        p.chars[i] = u'.';
    }
    Rewrite();
    UpdateFindButton();
}

void TFormDbgFind::CheckMaskClick() {
    masks->setEnabled(checkMask->isChecked());
    if (checkMask->isChecked()) {
        masks->setFocus();
        masks->setCursorPosition(decimal ? 0 : 1);
        return;
    }
    // Leaving mask mode turns every partial mask into a full one and keeps cleared positions off.
    for (uint8_t& m : p.mask)
        if (m) m = 0xFF;
    Rewrite();
}

void TFormDbgFind::BtnFindClick() {
    // The debugger asks for the keyboard (findNext); this window goes once
    // the keyboard has left it. Hidden with it, the window manager would
    // hand it on, passing over the tool windows, to the main window.
    if (findNext) findNext(true);
    // Any earlier pending hide is dropped, so at most one waits.
    disconnect(hideWhenLeft);
    // If the focus is already elsewhere, there is no change left to wait for.
    if (QGuiApplication::focusWindow() != windowHandle()) {
        hide();
        return;
    }
    hideWhenLeft = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
        disconnect(hideWhenLeft);
        hide();
    });
}

void TFormDbgFind::hideEvent(QHideEvent* event) {
    // Hiding by any other path cancels the pending hide.
    disconnect(hideWhenLeft);
    QWidget::hideEvent(event);
}

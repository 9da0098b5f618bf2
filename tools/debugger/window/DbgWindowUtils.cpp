/*
 * Helpers the debugger windows share: language-file text with a fallback, a counted system beep, a
 * test for editing keys, and the conversion between a label's character columns and x positions.
 * TypeOverKey and SelectPlaceAtCaret keep a fixed-length QLineEdit on a grid of places first,
 * first + step, and so on. They replace one character at a time, so the field's length never
 * changes. ColumnX and ColumnAt are inverses measured from the same text origin, which TextLeft
 * gives.
 */
#include "tools/debugger/window/DbgWindowUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>

#include <atomic>
#include <cmath>

#include "common/Lang.h"

namespace dbgwin {

// An empty string from the language file counts as missing, so a key that is present but blank
// also gives the fallback.
QString Text(const char* section, const char* key, const char* fallback) {
    const std::string t = LangText(section, key);
    return t.empty() ? QString::fromUtf8(fallback) : QString::fromStdString(t);
}

namespace {
// Atomic, so beeps from any thread add up without a lock.
std::atomic<int> beeps{0};
}  // namespace

void Beep() {
    beeps.fetch_add(1);
    QApplication::beep();
}

int BeepCount() { return beeps.load(); }

bool IsEditKey(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) return true;
    for (QKeySequence::StandardKey k : {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo,
                                        QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                                        QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine})
        if (key->matches(k)) return true;
    return false;
}

bool TypeOverKey(QLineEdit* edit, QKeyEvent* key, int step, int first, QChar blank) {
    const int len = static_cast<int>(edit->text().size());
    // With a selection the edit starts at its left end, so the one-character selection left by the
    // previous step is the place typed over.
    const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // The first place at or after p.
    auto placeFrom = [step, first](int p) {
        if (p < first) return first;
        const int r = (p - first) % step;
        // Rounds p up onto the grid: with first 1 and step 4, p 3 gives r 2 and place 5, while p 5
        // stays 5.
        return r ? p + step - r : p;
    };
    auto put = [edit](int p, QChar c) {
        edit->setSelection(p, 1);
        edit->insert(QString(c));
    };
    if (key->key() == Qt::Key_Backspace) {
        if (at > first) {
            // The last place before the caret: with first 1, step 4 and the caret at 6, this gives
            // 1 + (4 / 4) * 4 = 5; the caret at 5 gives place 1.
            const int p = first + ((at - 1 - first) / step) * step;
            put(p, blank);
            // The blanked place stays selected, so the next Backspace moves back from it.
            edit->setSelection(p, 1);
        }
        return true;
    }
    if (key->key() == Qt::Key_Delete) {
        const int p = placeFrom(at);
        if (p < len) {
            put(p, blank);
            edit->setSelection(p, 1);
        }
        return true;
    }
    // Edits that would change the field's length are not typing over.
    if (IsEditKey(key)) return true;
    const QString t = key->text();
    // Text that is not one printable character, and chords with Ctrl, Alt or Meta, go back to the
    // field unhandled.
    if (t.size() != 1 || t[0].unicode() < 32 || t[0].unicode() == 127 ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const int p = placeFrom(at);
    // A key past the last place is swallowed, so nothing is ever appended.
    if (p >= len) return true;
    put(p, t[0]);
    const int next = placeFrom(p + 1);
    // The next place is selected; after the last place the caret goes to the end with nothing
    // selected.
    if (next < len)
        edit->setSelection(next, 1);
    else
        edit->setCursorPosition(len);
    return true;
}

namespace {
// The text's left edge in the label: its contents rectangle, margin and indent.
double TextLeft(const QLabel* label) {
    const int indent = label->indent() < 0 ? 0 : label->indent();
    return label->contentsRect().left() + label->margin() + indent;
}
}  // namespace

double ColumnX(const QLabel* label, int col) {
    const QString text = label->text();
    const QFontMetricsF fm(label->font());
    const int n = static_cast<int>(text.size());
    const double cw = fm.horizontalAdvance(QChar('M'));
    // Columns past the end of the text go on at the width of 'M', so editors can sit beyond short
    // text.
    const double x = col <= n ? fm.horizontalAdvance(text.left(col)) : fm.horizontalAdvance(text) + (col - n) * cw;
    return TextLeft(label) + x;
}

int ColumnAt(const QLabel* label, double x) {
    const QString text = label->text();
    const QFontMetricsF fm(label->font());
    const double at = x - TextLeft(label);
    if (at < 0) return 0;
    // The last character whose left edge lies at or before x.
    int lo = 0, hi = static_cast<int>(text.size());
    // Binary search for the largest prefix length whose width fits in at; the upper midpoint keeps
    // lo moving when hi is lo + 1.
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= at) lo = mid;
        else hi = mid - 1;
    }
    if (lo < text.size()) return lo;
    const double cw = fm.horizontalAdvance(QChar('M'));
    const double past = at - fm.horizontalAdvance(text);
    // Example: text "AB" at 8 pixels per character and at 25 gives lo 2 and past 9, which adds one
    // whole column for 3. A zero-width 'M' stops the count at the end of the text.
    return lo + (cw > 0 ? static_cast<int>(std::floor(past / cw)) : 0);
}

void SelectPlaceAtCaret(QLineEdit* edit, int step, int first) {
    const int len = static_cast<int>(edit->text().size());
    // The caret's group of step characters decides the place: with step 4, first 1 and the caret
    // at 6, the place is 5. A place beyond the text selects nothing.
    const int p = (edit->cursorPosition() / step) * step + first;
    if (p < len) edit->setSelection(p, 1);
}

}  // namespace dbgwin

#pragma once
// Small helpers shared by the debugger windows.
#include <QChar>
#include <QString>

#include <string>

class QKeyEvent;
class QLabel;
class QLineEdit;

namespace dbgwin {

// The language file's text of section/key, or fallback when it has none.
QString Text(const char* section, const char* key, const char* fallback);
// System beep.
void Beep();
// Beeps given since the program started (the tests count them).
int BeepCount();

// A key that would change a field other than by typing a character:
// Backspace, Delete, cut, paste, undo, redo and the word and line deletions.
bool IsEditKey(const QKeyEvent* key);

// Typing over a field of fixed length, as a mask edit does. The places that
// take characters are the positions first, first + step, ...; a printable
// key replaces the character at the caret's place (or the next place) and
// selects the place after it, Backspace and Delete put blank at the place
// before or at the caret, a key past the last place is dropped, and so are
// cut, paste, undo and the word deletions, which would change the length. True
// when the key was handled here (other keys are left to the field).
bool TypeOverKey(QLineEdit* edit, QKeyEvent* key, int step, int first, QChar blank);
// The character of the label's one-line text drawn under x (label
// coordinates), measured with the font's real, fractional advances; past the
// end of the text the column goes on at the width of a character.
int ColumnAt(const QLabel* label, double x);
// Where the label draws its character col (label coordinates).
double ColumnX(const QLabel* label, int col);

// After a click: the caret on the place (caret div step) * step + first, that
// one character selected.
void SelectPlaceAtCaret(QLineEdit* edit, int step, int first);

}  // namespace dbgwin

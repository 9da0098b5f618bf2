#pragma once
// The two shared file dialogs. Each keeps its initial folder between uses.
#include <QStringList>
#include <string>

class QFileDialog;
class QWidget;

// Sets up the open and the save dialog, owned by owner (earlier ones are freed
// first). A dialog's window is made when it is wanted and goes when the
// dialog closes; the dialog keeps its initial folder and its window's size.
void CreateFileDialogs(QWidget* owner);
// Frees both dialogs.
void FreeFileDialogs();
// The dialogs' windows, made now when there is none (the next file dialog
// call shows it, then it goes).
QFileDialog* OpenDialog();
QFileDialog* SaveDialog();

// Turns "description|patterns|description|patterns" (patterns separated by ';') into
// name filters "description (patterns)". "*.*" becomes "*".
QStringList ConvertDialogFilter(const std::string& filter);

// Asks for an existing file. The name "..." or "" opens in the last folder (UserFilesDir
// when there is none or it is gone) with an empty name field; any other name is first made
// absolute (also when the user cancels), its folder UserFilesDir when it is gone. True when
// a file was chosen; name then holds its full path.
bool OpenFileDialog(const std::string& title, const std::string& filter,
                    const std::string& defaultExt, std::string& name);
// Likewise for a file to write; overwritePrompt asks before replacing an existing file.
bool SaveFileDialog(const std::string& title, const std::string& filter,
                    const std::string& defaultExt, bool overwritePrompt, std::string& name);

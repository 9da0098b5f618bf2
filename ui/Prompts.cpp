/*
 * Implements the prompt service on Qt. The key helpers look up the texts under key + ".Title" and
 * key + ".Message" and call whichever Information, Error, Warning or Plain the object overrides,
 * so a fake also gets the looked-up texts. QtPrompts maps each box onto a QMessageBox. It forwards
 * the file dialogs to the shared dialogs, and folder choice, links and modal runs to QFileDialog,
 * QDesktopServices and QDialog::exec. DefaultPrompts hands out one QtPrompts, made on first use.
 */
#include "ui/Prompts.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "common/Lang.h"
#include "ui/FileDialogs.h"

// Example: section "Tape" and key "Save" look up LangText("Tape", "Save.Title").
QString Prompts::KeyTitle(const char* section, const char* key) {
    return QString::fromStdString(LangText(section, std::string(key) + ".Title"));
}

QString Prompts::KeyMessage(const char* section, const char* key) {
    return QString::fromStdString(LangText(section, std::string(key) + ".Message"));
}

void Prompts::InformationKey(QWidget* parent, const char* section, const char* key) {
    Information(parent, KeyTitle(section, key), KeyMessage(section, key));
}

void Prompts::ErrorKey(QWidget* parent, const char* section, const char* key) {
    Error(parent, KeyTitle(section, key), KeyMessage(section, key));
}

void Prompts::WarningKey(QWidget* parent, const char* section, const char* key) {
    Warning(parent, KeyTitle(section, key), KeyMessage(section, key));
}

void Prompts::PlainKey(QWidget* parent, const char* section, const char* key) {
    Plain(parent, KeyTitle(section, key), KeyMessage(section, key));
}

void QtPrompts::Information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void QtPrompts::Error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

void QtPrompts::Warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void QtPrompts::Plain(QWidget* parent, const QString& title, const QString& text) {
    // Shows no icon and only an Ok button; exec blocks until the box is closed.
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtPrompts::Question(QWidget* parent, const QString& title, const QString& text, Look look) {
    // Look::Warning shows the warning icon; the other look shows the question icon.
    QMessageBox box(look == Look::Warning ? QMessageBox::Warning : QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Any result other than Yes, such as closing the box, gives false.
    return box.exec() == QMessageBox::Yes;
}

bool QtPrompts::QuestionDefaultNo(QWidget* parent, const QString& title, const QString& text, Look look) {
    QMessageBox box(look == Look::Warning ? QMessageBox::Warning : QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Both Enter and Escape answer No, so only a deliberate Yes goes ahead.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Prompts::Answer QtPrompts::QuestionCancel(QWidget* parent, const QString& title, const QString& text, Look look) {
    QMessageBox box(look == Look::Warning ? QMessageBox::Warning : QMessageBox::Question, title, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
    const int r = box.exec();
    // Any result other than Yes or No, including closing the box, gives Cancel.
    return r == QMessageBox::Yes ? Answer::Yes : r == QMessageBox::No ? Answer::No : Answer::Cancel;
}

bool QtPrompts::OpenFile(const std::string& title, const std::string& filter, const std::string& defaultExt,
                         std::string& path) {
    return OpenFileDialog(title, filter, defaultExt, path);
}

bool QtPrompts::SaveFile(const std::string& title, const std::string& filter, const std::string& defaultExt,
                         bool overwritePrompt, std::string& path) {
    return SaveFileDialog(title, filter, defaultExt, overwritePrompt, path);
}

bool QtPrompts::ChooseFolder(QWidget* parent, const std::string& title, std::string& folder) {
    // A cancel returns an empty string, which still overwrites folder, so folder is empty after a
    // cancel.
    const QString chosen = QFileDialog::getExistingDirectory(parent, QString::fromStdString(title),
                                                             QString::fromStdString(folder), QFileDialog::ShowDirsOnly);
    folder = chosen.toStdString();
    return !chosen.isEmpty();
}

bool QtPrompts::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

int QtPrompts::Exec(QDialog& dialog) { return dialog.exec(); }

Prompts& DefaultPrompts() {
    // Made on the first call and kept for the program's lifetime; every caller gets the same
    // object.
    static QtPrompts prompts;
    return prompts;
}

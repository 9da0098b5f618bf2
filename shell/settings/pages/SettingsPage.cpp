/*
 * Provides the base of each settings page. The constructor names the widget and keeps the caption
 * and hint as UTF-8 text. WatchChanges connects every child button, combo box, slider, line edit
 * and tree model to one lambda that sets touched, so a change made by the user or by code marks
 * the page. It sees only the children that exist when it is called, so controls made afterwards
 * are not watched.
 */
#include "shell/settings/pages/SettingsPage.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

TSettingsPage::TSettingsPage(PageShared& shared_, const char* name, const char* caption_, const char* hint_)
    : shared(shared_), caption(QString::fromUtf8(caption_)), hint(QString::fromUtf8(hint_)) {
    setObjectName(QLatin1String(name));
}

void TSettingsPage::SwitchOff(QAbstractButton* box) {
    touched = true;
    box->setChecked(false);
}

void TSettingsPage::WatchChanges() {
    auto mark = [this] { touched = true; };
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) connect(b, &QAbstractButton::toggled, this, mark);
    for (QComboBox* c : findChildren<QComboBox*>()) {
        connect(c, &QComboBox::currentIndexChanged, this, mark);
        connect(c, &QComboBox::editTextChanged, this, mark);
    }
    for (QAbstractSlider* s : findChildren<QAbstractSlider*>()) connect(s, &QAbstractSlider::valueChanged, this, mark);
    for (QLineEdit* e : findChildren<QLineEdit*>()) connect(e, &QLineEdit::textChanged, this, mark);
    // Only row removals and insertions in a tree's model mark the page; edits to an existing
    // item's data do not.
    for (QTreeWidget* t : findChildren<QTreeWidget*>()) connect(t->model(), &QAbstractItemModel::rowsRemoved, this, mark);
    for (QTreeWidget* t : findChildren<QTreeWidget*>()) connect(t->model(), &QAbstractItemModel::rowsInserted, this, mark);
}

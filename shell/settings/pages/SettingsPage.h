#pragma once
// One page of the settings dialog: it builds its controls, shows a settings
// value in them and writes them into the value OK hands on.
#include <QString>
#include <QWidget>

#include "shell/settings/logic/SettingsValue.h"
#include "shell/settings/pages/PageWidgets.h"

class PageShared;
class QAbstractButton;

class TSettingsPage : public QWidget {
    Q_OBJECT
    // Set by the language file ("TabX.Caption", "TabX.Hint").
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString hint READ Hint WRITE SetHint)
public:
    TSettingsPage(PageShared& shared, const char* name, const char* caption, const char* hint);

    QString Caption() const { return caption; }
    void SetCaption(const QString& text) { caption = text; }
    // The page's description shown in the dialog's header.
    QString Hint() const { return hint; }
    void SetHint(const QString& text) { hint = text; }

    // Shows the value in the controls.
    virtual void Load(const SettingsValue& v) = 0;
    // Writes the controls into the value (the stored one, which the page changes).
    virtual void Read(SettingsValue& v) const { (void)v; }
    // OK wrote v: what the page keeps of the loaded value follows it.
    virtual void KeepWritten(const SettingsValue& v) { (void)v; }
    // The controls bound to fields of the value, which Load and Read go
    // through (the page's other controls take more than a field each).
    const setpage::BoundTable& Table() const { return table; }

    // Shown or changed since the dialog last loaded it: Cancel loads it again.
    bool touched = false;
    // Marks the page touched whenever one of its controls changes.
    void WatchChanges();

protected:
    // A device's box unchecked because another device took its connector.
    void SwitchOff(QAbstractButton* box);

    PageShared& shared;
    setpage::BoundTable table;

private:
    QString caption;
    QString hint;
};

#pragma once
// The 8253 counters of the timer interface, shown while the debugger is open
// (read through the machine's view while it is stopped).
#include <QWidget>

class MachineView;
class QLabel;

class TFormPerifStat : public QWidget {
    Q_OBJECT
public:
    explicit TFormPerifStat(QWidget* parent = nullptr);
    // The labels keep their texts while the model has no timer interface.
    void SetView(const MachineView* v) { view = v; }
    void UpdateView();
    int Tag = 0;  // shown again with the debugger when set
    QLabel* Value(int counter, int row) const { return values[counter][row]; }

private:
    const MachineView* view = nullptr;
    QLabel* values[3][4] = {};
};

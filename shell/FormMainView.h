#pragma once
// The main window's side of the machine owner's notifications. Calls from
// the timer thread are posted to the user-interface thread as calls by name,
// whose queued events Qt makes and frees itself (no functor of ours crosses
// the threads).
#include <string>

#include "machine/owner/OwnerLinks.h"
#include "shell/FormMain.h"

class TFormMain::View : public OwnerView {
public:
    explicit View(TFormMain* f) : form(f) {}

    void RepaintScreen() override;
    void ShowCpuUsage(const std::string& text) override;
    void Relayout() override;
    void RunStateChanged(int paused, bool alsoRefreshTimers) override;
    void ShowModel(int model) override;
    void ShowMute(bool mute) override;
    void SetLed(int index, bool on) override;
    void ShowDiskIcon(int image) override;
    void ShowTapeIcon(int image) override;
    void ShowDebuggerHints(bool show) override;
    void ControlsChanged() override;
    // The document keeps what the machine has; written by the one writer.
    void SettingsChanged(const MachineSettings& now) override;

private:
    TFormMain* form;
};

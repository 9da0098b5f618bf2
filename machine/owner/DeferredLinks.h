#pragma once
// Stands in for the window links while the emulation thread reconfigures the
// machine for a window's command: what the builder and the appliers tell the
// windows is kept, in order, and told on the window thread afterwards
// (Tell). The tape interface is still handed to the tape browser at once,
// so that no tape event of the new machine goes unanswered.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/owner/MachineParts.h"
#include "machine/owner/OwnerLinks.h"

class DeferredLinks final : public OwnerView, public TapeBrowserLink, public PrinterPaperLink {
public:
    explicit DeferredLinks(MachineParts& p)
        : parts(p), view(p.view), tapeBrowser(p.tapeBrowser), printerPaper(p.printerPaper) {}
    DeferredLinks(const DeferredLinks&) = delete;
    DeferredLinks& operator=(const DeferredLinks&) = delete;

    // While it lives, the links stand in the parts' place of each link that
    // is set; made and ended on the thread that holds the machine.
    class Scope {
    public:
        explicit Scope(DeferredLinks& links);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DeferredLinks& links;
    };

    // Tells the windows what was kept, in order; the window thread.
    void Tell();

    // OwnerView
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
    void SettingsChanged(const MachineSettings& now) override;
    // TapeBrowserLink
    void SetTapeDevice(IifTape* tape) override;
    void SetAvailable(bool available) override;
    bool IsActiveWindow() override { return false; }
    bool Busy() override { return false; }
    void PeriodicUpdate() override {}
    // PrinterPaperLink
    void AttachPrinter(int width, int height) override;

private:
    void Keep(std::function<void()> call) { kept.push_back(std::move(call)); }

    MachineParts& parts;
    OwnerView* view;
    TapeBrowserLink* tapeBrowser;
    PrinterPaperLink* printerPaper;
    std::vector<std::function<void()>> kept;
};

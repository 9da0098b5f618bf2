/*
 * Lets the machine's links to the view, tape browser and printer paper be swapped for a recorder
 * while the machine is rebuilt. A Scope puts this object in place of each link that was set and
 * puts the saved pointers back when it ends. Each call made meanwhile is kept as a closure that
 * holds the real target and its arguments. Tell later replays the kept calls in order and empties
 * the list. Only SetTapeDevice goes straight to the real browser.
 */
#include "machine/owner/DeferredLinks.h"

// Only links that were non-null at construction are replaced, so code that skips a null link still
// skips it.
DeferredLinks::Scope::Scope(DeferredLinks& l) : links(l) {
    MachineParts& p = links.parts;
    if (links.view) p.view = &links;
    if (links.tapeBrowser) p.tapeBrowser = &links;
    if (links.printerPaper) p.printerPaper = &links;
}

DeferredLinks::Scope::~Scope() {
    MachineParts& p = links.parts;
    p.view = links.view;
    p.tapeBrowser = links.tapeBrowser;
    p.printerPaper = links.printerPaper;
}

void DeferredLinks::Tell() {
    // Each kept call reaches the link saved at construction, not this object; the list is cleared
    // so a second Tell repeats nothing.
    for (const std::function<void()>& call : kept) call();
    kept.clear();
}

void DeferredLinks::RepaintScreen() {
    Keep([v = view] { v->RepaintScreen(); });
}
void DeferredLinks::ShowCpuUsage(const std::string& text) {
    Keep([v = view, text] { v->ShowCpuUsage(text); });
}
void DeferredLinks::Relayout() {
    Keep([v = view] { v->Relayout(); });
}
void DeferredLinks::RunStateChanged(int paused, bool alsoRefreshTimers) {
    Keep([v = view, paused, alsoRefreshTimers] { v->RunStateChanged(paused, alsoRefreshTimers); });
}
void DeferredLinks::ShowModel(int model) {
    Keep([v = view, model] { v->ShowModel(model); });
}
void DeferredLinks::ShowMute(bool mute) {
    Keep([v = view, mute] { v->ShowMute(mute); });
}
void DeferredLinks::SetLed(int index, bool on) {
    Keep([v = view, index, on] { v->SetLed(index, on); });
}
void DeferredLinks::ShowDiskIcon(int image) {
    Keep([v = view, image] { v->ShowDiskIcon(image); });
}
void DeferredLinks::ShowTapeIcon(int image) {
    Keep([v = view, image] { v->ShowTapeIcon(image); });
}
void DeferredLinks::ShowDebuggerHints(bool show) {
    Keep([v = view, show] { v->ShowDebuggerHints(show); });
}
void DeferredLinks::ControlsChanged() {
    Keep([v = view] { v->ControlsChanged(); });
}
void DeferredLinks::SettingsChanged(const MachineSettings& now) {
    // The settings are copied into the closure, so the view gets them as they were at this call.
    Keep([v = view, now] { v->SettingsChanged(now); });
}
// Reached only through a Scope, which installs this object only when a browser was set.
void DeferredLinks::SetTapeDevice(IifTape* tape) { tapeBrowser->SetTapeDevice(tape); }
void DeferredLinks::SetAvailable(bool available) {
    Keep([b = tapeBrowser, available] { b->SetAvailable(available); });
}
void DeferredLinks::AttachPrinter(int width, int height) {
    Keep([pp = printerPaper, width, height] { pp->AttachPrinter(width, height); });
}

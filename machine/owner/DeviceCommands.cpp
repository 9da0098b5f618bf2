// The windows' commands on single devices: the printer's paper, the sound's
// mute and WAV recording, pictures of the screen, typed text, and what a
// recording switches (the host files, the mouse's steady interrupts).
#include "machine/owner/MachineOwner.h"

#include "machine/cpu/ChipMemory.h"
#include "machine/input/Mouse.h"
#include "machine/pio/SystemPIO.h"
#include "machine/sound/SoundDriver.h"

void MachineOwner::ClearPrinter() {
    // Posted without waiting; whether a printer exists is checked when the work runs, not when it
    // is posted.
    Post([this] {
        if (parts.bt100) parts.bt100->Reset();
    });
}

void MachineOwner::SetMute(bool mute) {
    // Captures by reference, because RunAsCommand either runs the work here or waits for the
    // queued command's completion.
    RunAsCommand([&] {
        if (!parts.sound) return;
        if (mute)
            parts.sound->Mute();
        else
            parts.sound->Unmute();
    });
}

void MachineOwner::SetDiscardHostWrites(bool on) {
    RunAsCommand([&] {
        parts.discardHostWrites = on;
        parts.ApplyDiscardHostWrites();
    });
}

bool MachineOwner::CopyScreen(ScreenPicture& picture) {
    bool drawn = false;
    RunAsCommand([&] {
        // drawn stays false when there is no screen or memory, or when the command never ran.
        if (parts.screen && parts.memory) drawn = parts.screen->CopyToClipboard(parts.memory->GetVideoRam(), picture);
    });
    return drawn;
}

bool MachineOwner::RenderVideoRam(const uint8_t* videoRam, ScreenPicture& picture) {
    bool drawn = false;
    RunAsCommand([&] {
        ScreenDAD85* s = parts.screen.get();
        if (!s) return;
        // The running screen's blink phase is read before the outside video RAM is rendered and
        // put back afterwards, so its blinking is left as it was.
        const bool blink = s->GetBlinkPhase();
        picture = s->CreateDib();
        drawn = s->Render(videoRam, picture);
        s->SetBlinkPhase(blink);
    });
    return drawn;
}

int MachineOwner::SaveScreenBmp(const std::string& path) {
    // -1 is returned when there is no screen or memory, or when the command did not run.
    int result = -1;
    RunAsCommand([&] {
        if (parts.screen && parts.memory) result = parts.screen->SaveToBmp(parts.memory->GetVideoRam(), path);
    });
    return result;
}

void MachineOwner::InsertText(const std::u16string& text) {
    RunAsCommand([&] {
        if (parts.systemPio) parts.systemPio->SetInsertText(text);
    });
}

bool MachineOwner::StartWaveRecording(const std::string& path) {
    bool started = false;
    RunAsCommand([&] { started = parts.sound && parts.sound->StartWaveRecording(path); });
    return started;
}

bool MachineOwner::StopWaveRecording() {
    // ok starts true, so a stop with nothing recording counts as success; a command that never ran
    // still gives false.
    bool ok = true;
    const bool ran = RunAsCommand([&] {
        if (parts.sound && parts.sound->IsRecording()) ok = parts.sound->StopWaveRecording();
    });
    return ran && ok;
}

void MachineOwner::SetSteadyInterrupts(bool on) {
    RunAsCommand([&] {
        // The flag is kept in the parts whether or not a mouse exists.
        parts.steadyInterrupts = on;
        if (parts.mouse) parts.mouse->SetSteadyInterrupts(on);
    });
}

// Read directly, not as a command; 0 when there is no mouse.
int32_t MachineOwner::GetMouseInterruptPhase() const { return parts.mouse ? parts.mouse->InterruptPhase() : 0; }

void MachineOwner::SetMouseInterruptPhase(int32_t cycles) {
    if (parts.mouse) parts.mouse->SetInterruptPhase(cycles);
}

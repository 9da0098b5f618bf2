/*
 * Attaches the optional devices to the CPU, binds sound producers to the driver, and tears the
 * parts down. Each Place function attaches a device only when both it and the CPU exist. Musica
 * needs the timer interface, and MIF 85 needs it and the sound driver; without them the device is
 * deleted instead of placed. The destructor detaches every place and deletes the peripherals
 * before the members go.
 */
#include "machine/owner/MachineParts.h"

#include "machine/cpu/ChipCpu8080.h"
#include "machine/cpu/ChipMemory.h"
#include "machine/pio/IifGPIO.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/input/Joy4004482.h"
#include "machine/input/Mouse.h"
#include "machine/printer/Bt100.h"
#include "machine/sndif/IfMusica.h"
#include "machine/sndif/Mif85.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/Pmd32.h"
#include "machine/storage/RaomModule.h"
#include "machine/storage/RomModule.h"
#include "machine/tape/IifTape.h"
#include "machine/timer/IifTimer.h"
#include "platform/ParPort.h"

MachineParts::MachineParts() = default;
MachineParts::~MachineParts() {
    DetachAll();
    DeletePeripherals();
    // The generator is emptied here because mif85 is declared after sound, so it is destroyed
    // first and the driver would keep a closure into it.
    if (sound) sound->SetGenerator(SoundGenerator());
    if (timerIf) timerIf->SetInterruptHook(0, IifTimer::InterruptHook());
}

void MachineParts::DetachAll() {
    // Only the places are detached; the devices and the CPU stay owned.
    for (DeviceAttachment* place : {&bt100Place, &mousePlace, &mif85Place, &musicaPlace, &pmd32Place, &raomModulePlace, &romModulePlace, &screenPlace,
                                    &pagingPlace, &tapePlace, &timerPlace, &gpioPlace, &systemPioPlace})
        place->Detach();
}

void MachineParts::ApplyDiscardHostWrites() {
    if (raomModule) raomModule->SetDiscardWrites(discardHostWrites);
    if (pmd32) pmd32->SetDiscardWrites(discardHostWrites);
    if (tape) tape->SetDiscardRecorded(discardHostWrites);
}

void MachineParts::BindSoundSinks() {
    SoundLevelSink sink;
    if (sound) sink = sound->LevelSink();
    if (systemPio) systemPio->SetSoundSink(sink);
    if (tape) tape->SetSoundSink(sink);
    // The Musica voices and the timer's channel 2 follow the driver too.
    if (musica) {
        musica->SetSoundSink(sink);
        if (timerIf) {
            timerIf->SetSoundSink(sink);
            // Timer sound is on only with a driver: 1 with one, 0 without.
            timerIf->EnableSound(sound ? 1 : 0);
        }
    }
    if (mif85 && sound) sound->SetGenerator(MakeClosure<&Mif85::GenerateSamples>(mif85.get()));
}

namespace {
// The ROM and RAOM modules attach on the same port range.
constexpr PortRange kModulePorts{0x88, 0x8C, 1};
constexpr PortRange kMusicaPorts{0xFC, 0xFC, 0};
constexpr PortRange kMif85Ports{0xEC, 0xFC, 1};
}  // namespace

void MachineParts::PlaceRomModule() {
    if (romModule && cpu) romModulePlace.Attach(*cpu, romModule.get(), {kModulePorts});
}

void MachineParts::PlaceRaomModule() {
    if (raomModule && cpu) raomModulePlace.Attach(*cpu, raomModule.get(), {kModulePorts});
}

void MachineParts::PlaceMusica() {
    if (!musica || !cpu) return;
    // Without the timer interface Musica is detached before it is freed.
    if (!timerIf) {
        musicaPlace.Detach();
        musica.reset();
        return;
    }
    musicaPlace.Attach(*cpu, musica.get(), {kMusicaPorts}, musica->TickHook(), musica->QuietMeasure());
    // Rebinding gives the newly placed Musica and the timer the current driver's sink.
    BindSoundSinks();
}

void MachineParts::PlaceMif85() {
    if (!mif85 || !cpu) return;
    if (!sound || !timerIf) {  // its interrupt runs through the timer interface
        if (sound) sound->SetGenerator(SoundGenerator());
        mif85Place.Detach();
        mif85.reset();
        return;
    }
    mif85Place.Attach(*cpu, mif85.get(), {kMif85Ports});
    if (timerIf) timerIf->SetInterruptHook(1, MakeClosure<&Mif85::IsEnabled>(mif85.get()));
    sound->SetGenerator(MakeClosure<&Mif85::GenerateSamples>(mif85.get()));
}

void MachineParts::DeletePeripherals() {
    // The paper window lets go of the printer before the printer is freed.
    if (printerPaper) printerPaper->AttachPrinter(0, 0);
    // Each place is detached before its device is reset, so the CPU keeps no pointer to a freed
    // device.
    bt100Place.Detach();
    bt100.reset();
    bt100Lpt.reset();
    parallelPort.reset();
    mousePlace.Detach();
    mouse.reset();
    joystick.reset();
}

/*
 * Applies change codes from the configuration to the built machine's parts. Apply walks the fixed
 * step table and calls a step's handler when any code in its range is in the list; the handler
 * usually detaches and drops the old device and builds a new one from parts.settings. Handlers can
 * append codes to the same vector, and later steps and later loop passes see them. The first step
 * rebuilds the sound driver, so the Musica and MIF 85 steps that follow test the new parts.sound.
 * Any handler that returns 1 makes the whole call ask for a reset.
 */
#include "machine/owner/SettingsApplier.h"

#include <algorithm>

#include "common/Config.h"
#include "common/Files.h"
#include "common/Paths.h"
#include "machine/core/ChangeCodes.h"
#include "machine/cpu/ChipCpu8080.h"
#include "machine/owner/ColorTable.h"
#include "machine/owner/MachineBuilder.h"
#include "machine/owner/MachineParts.h"
#include "machine/pio/IifGPIO.h"
#include "machine/pio/SystemPIO.h"
#include "machine/screen/ScreenDAD85.h"
#include "machine/core/ModelCapabilities.h"
#include "machine/input/Joy4004482.h"
#include "machine/input/JoyRow.h"
#include "machine/input/Mouse.h"
#include "machine/printer/Bt100.h"
#include "machine/sndif/IfMusica.h"
#include "machine/sndif/Mif85.h"
#include "platform/ParPort.h"
#include "machine/sound/SoundDriver.h"
#include "machine/storage/Pmd32.h"
#include "machine/storage/RaomModule.h"
#include "machine/storage/RomModule.h"
#include "machine/timer/IifTimer.h"
#include "platform/PreciseTimer.h"

namespace {

// Linear search; the lists are short, and duplicates do no harm.
bool Has(const std::vector<int>& codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// A missing volume takes the default; one outside 0-100 gives 90.
int Volume(std::optional<int> stored, int def) {
    // Examples: no stored value with def 50 gives 50, a stored 150 or -1 gives 90, and a stored 0
    // stays 0.
    const int v = stored.value_or(def);
    return (v < 0 || v > 100) ? 90 : v;
}

}  // namespace

namespace CC = ChangeCode;

// The table is built once and its order is the run order. The model rebuild comes before every
// device step, so the device codes that OnModel appends are still ahead of the loop, and the sound
// step comes before the interfaces that need a driver.
const std::vector<SettingsApplier::Step>& SettingsApplier::Steps() {
    static const std::vector<Step> steps = {
        {CC::SoundDevice, CC::Volumes, &SettingsApplier::OnSound},
        {CC::Model, CC::Model, &SettingsApplier::OnModel},
        {CC::Compatibility, CC::Compatibility, &SettingsApplier::OnCompatibility},
        {CC::VideoInterrupt, CC::VideoInterrupt, &SettingsApplier::OnVideoInterrupt},
        {CC::HalfPass, CC::HalfPass, &SettingsApplier::OnHalfPass},
        {CC::Colors, CC::Colors, &SettingsApplier::OnColors},
        {CC::Keyboard, CC::Keyboard, &SettingsApplier::OnKeyboard},
        {CC::DebuggerHints, CC::DebuggerHints, &SettingsApplier::OnDebuggerHints},
        {CC::RomModule, CC::RomModule, &SettingsApplier::OnRomModule},
        {CC::Raom, CC::Raom, &SettingsApplier::OnRaom},
        {CC::Joystick, CC::Joystick, &SettingsApplier::OnJoystick},
        {CC::Mouse, CC::Mouse, &SettingsApplier::OnMouse},
        {CC::Bt100, CC::Bt100, &SettingsApplier::OnPrinter},
        {CC::Pmd32Unit, CC::Pmd32ProtectD, &SettingsApplier::OnStorage},
        {CC::Musica, CC::Musica, &SettingsApplier::OnMusica},
        {CC::Mif85, CC::Mif85, &SettingsApplier::OnMif85},
    };
    return steps;
}

int SettingsApplier::Apply(std::vector<int>& codes) {
    int reset = 0;
    for (const Step& step : Steps()) {
        bool present = false;
        // A step fires if any code from first to last is present. For example, any code from
        // Pmd32Unit through Pmd32ProtectD runs OnStorage once. The scan stops at the first match.
        for (int code = step.first; code <= step.last && !present; ++code) present = Has(codes, code);
        // A reset request is sticky: later steps still run after one handler has asked for a
        // reset.
        if (present && (this->*step.handler)(codes) == 1) reset = 1;
    }
    return reset;
}

// ------------------------------------------------------------ handlers

const std::vector<int>& SettingsApplier::RebuiltDevices() {
    // Every device built on the old core is made again on the new one; the
    // printer too, since it sits on the general-purpose interface.
    static const std::vector<int> codes = {CC::Compatibility, CC::Ram256k, CC::VideoInterrupt, CC::Keyboard,
                                           CC::RomModule,     CC::Raom,    CC::Musica,         CC::Mif85,
                                           CC::Pmd32Unit,     CC::Joystick, CC::Mouse,         CC::Bt100};
    return codes;
}

int SettingsApplier::OnModel(std::vector<int>& codes) {
    // The core is rebuilt with zero arguments. The appended device codes then make each later step
    // rebuild its device on the new parts, and a model change always asks for a reset.
    MachineBuilder::Build(parts, 0, 0, nullptr);
    codes.insert(codes.end(), RebuiltDevices().begin(), RebuiltDevices().end());
    return 1;
}

int SettingsApplier::OnCompatibility(std::vector<int>&) {
    // The flag is taken from the kModel3 entry of the model settings whatever model is built, and
    // it is stored as 0 or 1 in an atomic the core reads.
    parts.compatibilityMode.store(parts.settings.model.models[kModel3].compatibilityMode ? 1 : 0);
    return 0;
}

// The machine's video-interrupt option, read by the CPU slice (the 50 Hz
// interrupt) and by snapshot saving (the port-6Ch register byte). Only the
// models with the option have it; the port itself is mapped by the next build.
int SettingsApplier::OnVideoInterrupt(std::vector<int>&) {
    const bool on = machine_builder::Plan(parts.model).videoInterruptOption && parts.settings.screen.videoCpuInterrupt;
    parts.videoInterrupt = on ? 1 : 0;
    return 0;
}

int SettingsApplier::OnHalfPass(std::vector<int>&) {
    if (!parts.screen) return 0;
    // Lcd switches LCD mode and sets no half-pass level. Off, B75, B50 and B25 pass their enum
    // value plus one, and B0 passes 5.
    switch (const HalfPass halfPass = parts.settings.screen.halfPass) {
        case HalfPass::Lcd: parts.screen->SetLcdMode(true); break;
        case HalfPass::Off:
        case HalfPass::B75:
        case HalfPass::B50:
        case HalfPass::B25: parts.screen->SetHalfPass(int(halfPass) + 1); break;
        case HalfPass::B0: parts.screen->SetHalfPass(5); break;
    }
    return 0;
}

int SettingsApplier::OnColors(std::vector<int>&) {
    if (!parts.screen) return 0;
    ScreenDAD85& screen = *parts.screen;
    const ScreenSettings& s = parts.settings.screen;
    // The profile numbers do not follow the enum order: Mono 0, Standard 1, Color 2, Multicolor 3.
    // Only the Color profile sets user colours.
    switch (s.colorProfile) {
        case ColorProfile::Mono: screen.SetColorProfile(0); break;
        case ColorProfile::Standard: screen.SetColorProfile(1); break;
        case ColorProfile::Multicolor: screen.SetColorProfile(3); break;
        case ColorProfile::Color: {
            screen.SetColorProfile(2);
            static const int kRgb[4] = {10, 9, 12, 13};
            static const int kVideo[4] = {15, 10, 9, 1};
            // Each of the four user colours comes from s.attr, unless the Rgb or Video palette
            // replaces all four with its fixed table.
            for (int i = 0; i < 4; ++i) {
                int color = s.attr[i];
                if (s.palette == ColorPalette::Rgb)
                    color = kRgb[i];
                else if (s.palette == ColorPalette::Video)
                    color = kVideo[i];
                screen.SetUserColor(i, color);
            }
            break;
        }
    }
    return 0;
}

int SettingsApplier::OnKeyboard(std::vector<int>&) {
    if (!parts.systemPio) return 0;
    const KeyboardSettings& keyboard = parts.settings.keyboard;
    // Booleans go to the system PIO as 0 or 1 flags that the keyboard scan reads.
    parts.systemPio->changeZy = keyboard.changeZy ? 1 : 0;
    parts.systemPio->useNumpad = keyboard.useNumpad ? 1 : 0;
    parts.systemPio->matoCtrl = keyboard.matoCtrl ? 1 : 0;
    return 0;
}

int SettingsApplier::OnDebuggerHints(std::vector<int>&) {
    // The view may be absent, for example in tests, and then the setting is only stored.
    if (parts.view) parts.view->ShowDebuggerHints(parts.settings.general.showHintInDebugger);
    return 0;
}

int SettingsApplier::OnRomModule(std::vector<int>& codes) {
    // The ROM module is rebuilt from the settings, but a reset is asked for only when its inserted
    // state is itself among the changed codes.
    SetRomModule(parts.settings.RomModuleInserted() ? 1 : 0, 0);
    return Has(codes, CC::RomModuleInserted) ? 1 : 0;
}

int SettingsApplier::OnRaom(std::vector<int>& codes) {
    SetRomModule(parts.settings.raom.inserted ? 1 : 0, 1);
    // Like the ROM module: a reset only when the RAOM's inserted code is in the list.
    return Has(codes, CC::RaomInserted) ? 1 : 0;
}

int SettingsApplier::OnJoystick(std::vector<int>&) {
    // The old joystick goes first, so with no GPIO, or with neither joystick connected, the
    // machine is left with none.
    parts.joystick.reset();
    if (!parts.gpio) return 0;
    const bool first = parts.settings.joystick.connected[0];
    const bool second = parts.settings.joystick.connected[1];
    if (!first && !second) return 0;
    const JoystickSettings& joystick = parts.settings.joystick;
    // For example, only the second connected gives kSecondOnly and from = 1, so rows[1] and
    // controllers[1] are passed. Both connected, or only the first, start at index 0.
    const int mode = first && second ? Joy4004482::kBoth : (first ? Joy4004482::kFirstOnly : Joy4004482::kSecondOnly);
    const size_t from = mode == Joy4004482::kSecondOnly ? 1 : 0;
    // The joystick keeps pointers into parts.settings and parts.keys, so these must stay where
    // they are while it lives.
    parts.joystick = std::make_unique<Joy4004482>(*parts.gpio, mode, &joystick.rows[from], &parts.keys,
                                                  &joystick.controllers[from]);
    return 0;
}

int SettingsApplier::OnMouse(std::vector<int>&) {
    // The place is detached before the mouse is destroyed, and the timer cascade is switched off;
    // only a 602 mouse turns it back on.
    parts.mousePlace.Detach();
    parts.mouse.reset();
    if (parts.timerIf) parts.timerIf->EnableCascade(0);
    const MouseSettings& mouse = parts.settings.mouse;
    // Every mouse change asks for a reset, even one that leaves no mouse.
    if (!parts.cpu || mouse.type == MouseType::None) return 1;
    int32_t scale = 1, offset = kMouseToolBarOffset;
    // The size mode sets the scale: 1 gives 2, 2 gives 3, and 3 gives 2 with offset 0. Any other
    // mode, or no screen, gives scale 1 with the 26-pixel toolbar offset.
    switch (parts.screen ? parts.screen->GetSizeMode() : 0) {
        case 1: scale = 2; break;
        case 2: scale = 3; break;
        case 3:
            scale = 2;
            offset = 0;
            break;
        default: break;
    }
    // A 602 mouse on a model without the capability falls to the last branch: no mouse is made,
    // and the reset is still asked for.
    if (mouse.type == MouseType::M602 && Capabilities(parts.model).mouse602) {
        parts.mouse = std::make_unique<Mouse602>(scale, 0, offset);
        if (parts.timerIf) parts.timerIf->EnableCascade(1);
    } else if (mouse.type == MouseType::Poly8) {
        auto poly = std::make_unique<MousePoly08>(scale, 0, offset);
        poly->SetCpu(parts.cpu.get());
        parts.mouse = std::move(poly);
    } else {
        return 1;
    }
    // The mouse answers its port with a full 0xFF mask, and the CPU drives it through its tick
    // hook.
    parts.mousePlace.Attach(*parts.cpu, parts.mouse.get(), {PortRange{MouseBase::kPort, 0xFF, 0}},
                            parts.mouse->TickHook(), parts.mouse->QuietMeasure());
    parts.mouse->hideCursor = mouse.hideCursor ? 1 : 0;
    parts.mouse->SetSteadyInterrupts(parts.steadyInterrupts);
    return 1;
}

int SettingsApplier::OnPrinter(std::vector<int>&) {
    // The paper window is detached with (0, 0) before the drawn printer is destroyed.
    if (parts.printerPaper) parts.printerPaper->AttachPrinter(0, 0);
    parts.bt100Place.Detach();
    parts.bt100.reset();
    parts.bt100Lpt.reset();
    parts.parallelPort.reset();
    const PrinterSettings& printer = parts.settings.printer;
    // Printer changes never ask for a reset.
    if (!parts.gpio || !parts.cpu || printer.type != PrinterType::Bt100) return 0;
    if (printer.onLpt) {
        // The port is opened first, so the pass-through's start-up writes reach it.
        parts.parallelPort = OpenSystemParallelPort(printer.lptNumber, printer.lptBase);
        // The pass-through goes out to the host parallel port, so no paper window and no CPU place
        // are attached for it.
        parts.bt100Lpt = std::make_unique<Bt100Lpt>(*parts.gpio, 0, *parts.parallelPort, printer.lptBase);
        return 0;
    }
    parts.bt100 = std::make_unique<Bt100>(*parts.gpio, 0);
    // The paper window is attached at the drawn printer's size before the printer is reset and its
    // tick hook placed.
    if (parts.printerPaper) parts.printerPaper->AttachPrinter(Bt100::kPaperWidth, Bt100::kPaperHeight);
    parts.bt100->Reset();
    parts.bt100Place.Attach(*parts.cpu, nullptr, {}, parts.bt100->TickHook(), parts.bt100->QuietMeasure());
    return 0;
}

int SettingsApplier::OnStorage(std::vector<int>& codes) { return ApplyStorageSettings(codes); }

int SettingsApplier::OnMusica(std::vector<int>& codes) {
    // Musica changes always ask for a reset.
    ApplyMusicaInterface(codes);
    return 1;
}

int SettingsApplier::OnMif85(std::vector<int>& codes) {
    ApplyMif85Interface(codes);
    return 1;
}

// ------------------------------------------------------------ optional parts

SettingsApplier::SettingsApplier(MachineParts& parts, TPreciseTimer& cpuTimer)
    : parts(parts),
      cpuTimer(cpuTimer),
      slicePeriodUs(SoundDriver::UnpacedSlicePeriodMicroseconds),
      slicesPerWake(SoundDriver::UnpacedSlicesPerWake) {
    // Until a sound driver exists, a wake-up runs the unpaced slice count at the unpaced slice
    // period.
    cpuTimer.SetIntervalMicroseconds(SoundDriver::UnpacedSlicePeriodMicroseconds * SoundDriver::UnpacedSlicesPerWake);
}

void SettingsApplier::UpdateCpuTimerPeriod() {
    // With no driver, the unpaced defaults apply. The timer interval is period × count, so each
    // wake-up runs count slices.
    const int period = parts.sound ? parts.sound->SlicePeriodMicroseconds() : SoundDriver::UnpacedSlicePeriodMicroseconds;
    const int count = parts.sound ? parts.sound->SlicesPerWake() : SoundDriver::UnpacedSlicesPerWake;
    // Relaxed stores are enough: the timer thread only reads each value on its own and never pairs
    // it with other state.
    slicePeriodUs.store(period, std::memory_order_relaxed);
    slicesPerWake.store(count, std::memory_order_relaxed);
    cpuTimer.SetIntervalMicroseconds(period * count);
}

// Codes 5 and 6: the sound driver made again, or its volumes and mute.
int SettingsApplier::OnSound(std::vector<int>& codes) {
    const SoundSettings& s = parts.settings.sound;
    const int speaker = Volume(s.volumeSpeaker, 90);
    const int tapeVolume = Volume(s.volumeTape, 50);
    const int soundIf = Volume(s.volumeSoundIf, 90);
    // Six channel volumes: the speaker, the tape, and the sound interface's volume repeated for
    // the other four.
    const int volumes[6] = {speaker, tapeVolume, soundIf, soundIf, soundIf, soundIf};

    if (Has(codes, CC::SoundDevice)) {
        // Nobody may keep the old driver's level writer or generator.
        if (parts.timerIf) {
            // The timer's sound output is switched off and its sink emptied before the driver is
            // destroyed, and BindSoundSinks rebinds the other sinks to no driver, so no writer is
            // left holding the old one.
            parts.timerIf->EnableSound(0);
            parts.timerIf->SetSoundSink(SoundLevelSink());
        }
        parts.sound.reset();
        parts.BindSoundSinks();
        int result = 0;
        const int device = s.deviceIndex;
        // A negative device index leaves the machine silent and asks for no reset.
        if (device >= 0) {
            // The channel count follows the sound interface: 6 for Musica, 3 for MIF 85, and 2
            // otherwise.
            int channels = 2;
            if (s.soundIf == SoundInterface::Musica)
                channels = 6;
            else if (s.soundIf == SoundInterface::Mif85)
                channels = 3;
            parts.sound = parts.soundFactory(device, channels, volumes);
            parts.BindSoundSinks();
            result = parts.sound ? 1 : 0;
            // soundOpenFailure keeps the device index when no driver was made or its stream did
            // not open. A driver without a stream still returns 1.
            if (!parts.sound || !parts.sound->IsStreamOpen()) parts.soundOpenFailure = device;
        }
        // The timer period is recomputed for every device change, including one that leaves no
        // driver.
        UpdateCpuTimerPeriod();
        // A new driver starts unmuted: the stored mute setting applies to it
        // as well, or a muted user would hear the machine after a device change.
        if (parts.sound && s.mute) parts.sound->Mute();
        // The window shows sound on only while a stream plays it: told with every new driver.
        if (parts.view) parts.view->ShowMute(s.mute);
        return result;
    }
    // This branch runs only without a device change. A new driver already received the volumes at
    // creation, so the existing driver is only adjusted here.
    if (Has(codes, CC::Volumes)) {
        const bool mute = s.mute;
        if (parts.view) parts.view->ShowMute(mute);
        if (parts.sound) {
            parts.sound->SetVolumes(volumes);
            if (mute)
                parts.sound->Mute();
            else
                parts.sound->Unmute();
        }
    }
    return 0;
}

void SettingsApplier::DeleteMusica() {
    // The place is detached before the interface is destroyed, so the CPU keeps no hook into it.
    parts.musicaPlace.Detach();
    parts.musica.reset();
}

int SettingsApplier::ApplyMusicaInterface(std::vector<int>&) {
    // The timer's sound is silenced and its sink emptied before the old interface goes, as in a
    // device change.
    if (parts.timerIf) {
        parts.timerIf->EnableSound(0);
        parts.timerIf->SetSoundSink(SoundLevelSink());
    }
    DeleteMusica();
    // A Musica interface needs a driver, the timer interface, a CPU and the Musica selection. A
    // reset is asked for whether one is built or not.
    if (!parts.sound || !parts.timerIf || !parts.cpu || parts.settings.sound.soundIf != SoundInterface::Musica)
        return 1;
    parts.musica = std::make_unique<IfMusica>();
    parts.PlaceMusica();
    return 1;
}

int SettingsApplier::ApplyMif85Interface(std::vector<int>& codes) {
    // The timer's interrupt hook 0 and the driver's generator are cleared before the old MIF 85 is
    // destroyed, so neither can call into it.
    if (parts.timerIf) parts.timerIf->SetInterruptHook(0, IifTimer::InterruptHook());
    if (parts.sound) parts.sound->SetGenerator(SoundGenerator());
    parts.mif85Place.Detach();
    parts.mif85.reset();
    if (parts.sound && parts.timerIf && parts.cpu && parts.settings.sound.soundIf == SoundInterface::Mif85) {
        parts.mif85 = std::make_unique<Mif85>();
        parts.PlaceMif85();
    }
    // Returns 1 only when the MIF 85 code is in the list. Through OnMif85 that is always so.
    return Has(codes, CC::Mif85) ? 1 : 0;
}

int SettingsApplier::ApplyStorageSettings(std::vector<int>& codes) {
    Pmd32Settings& settings = parts.settings.pmd32;
    int result = 0;
    // The unit is rebuilt only for the unit code. All four image codes are then appended, so the
    // loop below mounts every drive on the new unit.
    if (Has(codes, CC::Pmd32Unit)) {
        result = 1;
        parts.pmd32Place.Detach();
        parts.pmd32.reset();
        if (parts.gpio && parts.cpu && settings.connected) {
            parts.pmd32 = std::make_unique<Pmd32>(*parts.gpio);
            parts.pmd32->SetDiscardWrites(parts.discardHostWrites);
            parts.pmd32Place.Attach(*parts.cpu, nullptr, {}, parts.pmd32->TickHook(),
                                    parts.pmd32->QuietMeasure());
            codes.insert(codes.end(), {CC::Pmd32Image(0), CC::Pmd32Image(1), CC::Pmd32Image(2), CC::Pmd32Image(3)});
        }
    }
    // Without a unit, the image and protect codes do nothing.
    if (!parts.pmd32) return result;
    Pmd32& unit = *parts.pmd32;

    unit.SetRoot(settings.extraCommands ? 1 : 0, StoredPathAbsolute(settings.sdRoot));
    for (int index = 0; index < 4; ++index) {
        Pmd32DriveSettings& drive = settings.drives[index];
        const uint8_t protect = drive.writeProtect ? 1 : 0;
        const std::string path = StoredPathAbsolute(drive.image);
        if (Has(codes, CC::Pmd32Image(index))) {
            // An image change on drives 0 to 2 unmounts the next drive and queues its image code,
            // which the loop reaches next. For example, a change to image 1 remounts 2 and then 3.
            if (index < 3) {
                unit.Unmount(index + 1);
                codes.push_back(CC::Pmd32Image(index + 1));
            }
            // A non-negative size counts as an existing file.
            if (GetFileSizeByName(path) >= 0) {
                int r = unit.MountImage(index, path, protect);
                if (r != 0) {
                    // Each failure is kept in pmd32MountFailures with its drive, path and code.
                    // MountFailureKeepsPath decides whether the path stays in the settings.
                    parts.pmd32MountFailures.push_back({index, path, r});
                    // An image that cannot be mounted leaves the configuration.
                    if (!Pmd32::MountFailureKeepsPath(r)) drive.image.clear();
                }
            } else {
                unit.Unmount(index);
                // A chosen image whose file is not there (or is no file) is told
                // like any other, and stays chosen for when it is back.
                if (!path.empty()) {
                    MachineParts::MountFailure failure{index, path, kPmdNotFound};
                    failure.problem = RegularFileProblem(path, &failure.error);
                    if (failure.problem == FileProblem::None) failure.problem = FileProblem::Other;  // too large
                    parts.pmd32MountFailures.push_back(failure);
                }
            }
        } else if (Has(codes, CC::Pmd32Protect(index))) {
            // A protect change without an image change only switches the flag; a mount already
            // takes the flag from the settings.
            unit.SetWriteProtect(index, protect);
        }
    }
    return result;
}

void SettingsApplier::DeleteRomModule() {
    parts.romModulePlace.Detach();
    parts.romModule.reset();
}

void SettingsApplier::DeleteRaomModule() {
    parts.raomModulePlace.Detach();
    parts.raomModule.reset();
}

void SettingsApplier::SetRomModule(uint8_t inserted, uint8_t ramVariant) {
    const MachineSettings& settings = parts.settings;
    // ramVariant 0 handles the ROM module and 1 the RAOM. Only the chosen variant's module is
    // removed.
    if (ramVariant == 0) {
        DeleteRomModule();
    } else {
        DeleteRaomModule();
        // A ROM module that stays gets its port back.
        parts.PlaceRomModule();
    }
    // When it is not inserted, that variant's module simply stays removed.
    if (!inserted) return;
    if (ramVariant == 1) {
        parts.raomModule = std::make_unique<RaomModule>(settings.raom.version);
        parts.PlaceRaomModule();
        parts.raomModule->LoadPackage(settings.RaomFiles());
        const std::string image = StoredPathAbsolute(settings.raom.image);
        // The RAOM opens its image when the file exists and otherwise runs without one.
        if (GetFileSizeByName(image) >= 0)
            parts.raomModule->OpenFile(image);
        else
            parts.raomModule->CloseFile();
        parts.raomModule->SetDiscardWrites(parts.discardHostWrites);
    } else {
        parts.romModule = std::make_unique<RomModule>();
        parts.PlaceRomModule();
        // The ROM module gets its port before it loads its package.
        parts.romModule->LoadPackage(settings.RomModuleFiles());
    }
}

#include "machine/sound/SoundLibrary.h"

#include <dlfcn.h>
#include <portaudio.h>

#include <initializer_list>

namespace {
bool started = false;

// ALSA and JACK print what they meet while PortAudio probes them (no sound
// card, no JACK server: some 60 lines at a start without a sound device)
// through error printers of their own. They get quiet ones before the
// library starts. The libraries are those PortAudio uses; they are loaded by
// name (and stay loaded), so a build of PortAudio without one of them
// simply skips it. What this program itself writes to the terminal is left
// alone.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

void QuietenSoundLibraries() {
    static bool done = false;
    if (done) return;
    done = true;
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&QuietAlsa);
    }
    if (void* jack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_LOCAL)) {
        using SetPrinter = void (*)(void (*)(const char*));
        for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
            if (auto set = reinterpret_cast<SetPrinter>(dlsym(jack, name))) set(&QuietJack);
    }
}
}  // namespace

bool SoundLibraryReady() {
    if (!started) {
        QuietenSoundLibraries();
        started = Pa_Initialize() == paNoError;
    }
    return started;
}

bool SoundLibraryStarted() { return started; }

void SoundLibraryDone() {
    if (!started) return;
    Pa_Terminate();
    started = false;
}

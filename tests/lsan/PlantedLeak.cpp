// AddressSanitizer build only: a leak of this program's own beside the
// sound library's device probe and a stream on the default output, through
// whatever ALSA plugins the set-up loads. The run must report that one leak
// and nothing of what the plugins keep.
#include <array>

#include "machine/sound/SoundDriver.h"
#include "machine/sound/SoundLibrary.h"
#include "tests/support/SoundPlugins.h"

#include <portaudio.h>

namespace {
char* volatile kept = nullptr;
}

__attribute__((noinline)) void PlantedLeak() {
    kept = new char[48];
    kept = nullptr;
}

int main() {
    KeepSoundPluginsLoaded();
    if (SoundLibraryReady()) {
        const std::array<int, 6> volumes{90, 50, 90, 90, 90, 90};
        SoundDriver driver(Pa_GetDefaultOutputDevice(), 2, volumes);
    }
    SoundLibraryDone();
    PlantedLeak();
    return 0;
}

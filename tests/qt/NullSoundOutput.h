#pragma once
// The window tests' sound output: unless the run names its own ALSA set-up,
// one output that discards the sound (alsa-null.conf), so that a sound
// stream opens also on a machine without a sound card.
#include <QtGlobal>

inline void UseNullSoundOutput() {
    if (!qEnvironmentVariableIsSet("ALSA_CONFIG_PATH"))
        qputenv("ALSA_CONFIG_PATH", ORVIK_SOURCE_DIR "/tests/qt/alsa-null.conf");
}

#pragma once
// ALSA's plugins (those of libasound2-plugins: PulseAudio, JACK, the A52
// encoder with libavcodec, and more) and the libraries they load keep memory
// for the life of the process in their globals. The sound library's device
// probe loads them and unloads them again, and LeakSanitizer, which then no
// longer sees those globals, reports that memory as leaked, from
// "<unknown module>". The tests that play through the machine's or a sound
// server's ALSA set-up keep every plugin loaded from the start, so that what
// they keep stays reachable; leaks of this program stay reported.
#include <dirent.h>
#include <dlfcn.h>

#include <string>

inline void KeepSoundPluginsLoaded() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    // ALSA's own folder of plugins (ALSA_PLUGIN_DIR or the one it was built with).
    using DlPath = int (*)(char*, size_t, const char*);
    auto dlpath = reinterpret_cast<DlPath>(dlsym(alsa, "snd_dlpath"));
    char path[4096];
    if (!dlpath || dlpath(path, sizeof path, "x") != 0) return;
    std::string folder = path;
    folder.resize(folder.size() - 1);  // without the "x"
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;  // no plugins installed
    const std::string prefix = "libasound_module_";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0)
            dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    }
    closedir(dir);
}

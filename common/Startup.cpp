/*
 * Sets up and releases the process-wide state of the common services: the program folder, the
 * noted files, the joystick list, the version text and the port-I/O functions. DoneCommonUtils
 * runs the done hook before releasing anything else.
 */
#include "common/Startup.h"

#include <unistd.h>

#include <climits>

#include "Version.h"
#include "common/Lang.h"
#include "common/LastFolders.h"
#include "common/Paths.h"
#include "platform/Joystick.h"

std::string VersionString = "2.x.y.z";
std::unique_ptr<std::vector<JoyDevice>> JoyDevices;
Inp32Fn Inp32 = nullptr;
Out32Fn Out32 = nullptr;

namespace {
CommonUtilsDoneHook g_doneHook = nullptr;
}

void SetCommonUtilsDoneHook(CommonUtilsDoneHook hook) { g_doneHook = hook; }

std::string ExecutableDir() {
    char buf[PATH_MAX];
    // readlink does not end the text with a null byte, so n gives the length; the path is cut at
    // PATH_MAX - 1 bytes.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    // For example, "/opt/app/prog" gives "/opt/app/".
    return path.substr(0, slash + 1);
}

void InitCommonUtils() {
    // Cleared first, so that a repeated start with an unknown executable folder leaves AppDir
    // empty rather than keeping the old one.
    ClearAppDir();
    ForgetNotedFiles();
    std::string dir = ExecutableDir();
    if (!dir.empty()) SetAppDir(dir);

    // Controllers are listed only when the host joystick subsystem starts; otherwise JoyDevices
    // stays none.
    if (HostJoystickInit()) EnumJoyDevices();

    VersionString = ORVIK_VERSION_TEXT;

    // Port access is built in.
    Inp32 = &ParPortRead;
    Out32 = &ParPortWrite;
}

void DoneCommonUtils() {
    if (g_doneHook) g_doneHook();
    ClearAppDir();
    ForgetNotedFiles();
    CloseLanguageFile();
    FreeJoyDevices();
    HostJoystickDone();
    Inp32 = nullptr;
    Out32 = nullptr;
}

void EnumJoyDevices() {
    FreeJoyDevices();
    auto list = std::make_unique<std::vector<JoyDevice>>();
    for (const HostJoystickInfo& info : HostJoystickEnumerate())
        list->push_back(JoyDevice{info.instanceGuid, info.name});
    JoyDevices = std::move(list);
}

void FreeJoyDevices() { JoyDevices.reset(); }

// Preloaded (LD_PRELOAD) into the ThreadSanitizer test run; built without the
// sanitizer, as it also loads into the tools the tests start.
//
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): the child
// shares the parent's memory until it execs. The sanitizer's runtime takes
// that clone for a fork and sets up its child state in the shared memory, that
// is in the parent: from then on the parent's main thread goes unchecked.
// Without the two flags the clone is a plain fork, which the runtime follows.
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    // The optional arguments, read as the C library's own clone reads them.
    va_list rest;
    va_start(rest, arg);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    constexpr int vforkStyle = CLONE_VM | CLONE_VFORK;
    if ((flags & vforkStyle) == vforkStyle) flags &= ~vforkStyle;
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

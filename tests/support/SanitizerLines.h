#pragma once
// The lines a sanitizer's runtime writes to the standard error on its own
// when asked to be verbose (the ThreadSanitizer run sets verbosity=1): its
// "==pid==" lines and its "Sanitizer: ", "ThreadSanitizer: " and "***** Running
// under" lines. The tests of what reaches the terminal leave them out.
#include <cctype>
#include <string_view>

inline bool IsSanitizerLine(std::string_view line) {
    if (line.starts_with("==")) {
        const size_t end = line.find("==", 2);
        if (end == std::string_view::npos || end == 2) return false;
        for (size_t i = 2; i < end; ++i)
            if (!std::isdigit(static_cast<unsigned char>(line[i]))) return false;
        return true;
    }
    return line.starts_with("Sanitizer: ") || line.starts_with("ThreadSanitizer: ") ||
           line.starts_with("***** Running under ");
}

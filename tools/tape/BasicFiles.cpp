/*
 * Handles the files of the BASIC transfer: writing exported text, reading a text file to tokenise,
 * writing the log with CR LF line ends, and writing a tokenised program to a newly created
 * temporary file. Every function returns a default TapeFileError on success, or one holding a code
 * and a path from Failed.
 */
#include "tools/tape/BasicFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/Files.h"

namespace {

TapeFileError Failed(TapeFileError::Code code, const std::string& path) {
    TapeFileError e;
    e.code = code;
    e.path = path;
    return e;
}

}  // namespace

// The text is first built in a memory stream and then handed to ReplaceFileContents in one piece.
// If the stream cannot be opened, the call fails with WriteFailed.
TapeFileError ExportBasicFile(const std::string& path, const BasicExport& text) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* f = open_memstream(&buffer, &size);
    if (f) {
        WriteBasicText(f, text);
        std::fclose(f);
    }
    const bool ok = f && ReplaceFileContents(path, buffer, size);
    std::free(buffer);
    return ok ? TapeFileError() : Failed(TapeFileError::WriteFailed, path);
}

TapeFileError ImportBasicFile(const std::string& path, BasicImport& out) {
    const int fd = OpenRegularFile(path, O_RDONLY);
    std::FILE* in = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    // If fdopen fails, the descriptor it did not take over is closed here.
    if (!in && fd >= 0) ::close(fd);
    if (!in) return Failed(TapeFileError::FileUnreadable, path);
    out = TokeniseBasic(in);
    std::fclose(in);
    return TapeFileError();
}

TapeFileError WriteBasicLogFile(const std::string& path, const std::string& log) {
    std::string crlf;
    // Each LF gets a CR before it, so "a\nb" becomes "a\r\nb".
    for (char c : log) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return ReplaceFileContents(path, crlf) ? TapeFileError() : Failed(TapeFileError::WriteFailed, path);
}

TapeFileError WriteTempProgram(const std::string& textFile, uint32_t stamp, const std::vector<uint8_t>& bytes,
                               std::string& tempPath) {
    auto nameFor = [&textFile](uint32_t n) { return textFile + "-" + std::to_string(n) + "-tmp.tmp"; };
    constexpr int kTries = 1000;
    std::string name;
    int fd = -1;
    // O_EXCL never opens an existing file, so up to 1000 names, stamp to stamp+999, are tried. Any
    // error other than EEXIST ends the search. Stamp 41 tries "-41-tmp.tmp" first, then
    // "-42-tmp.tmp".
    for (int i = 0; i < kTries && fd < 0; ++i) {
        name = nameFor(stamp + static_cast<uint32_t>(i));
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    bool ok = fd >= 0;
    if (ok) {
        // A short write or a failing close counts as failure, and the partly written file is
        // removed.
        ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        if (::close(fd) != 0) ok = false;
        if (!ok) ::unlink(name.c_str());
    }
    if (!ok) return Failed(TapeFileError::WriteFailed, nameFor(stamp));
    tempPath = name;
    return TapeFileError();
}

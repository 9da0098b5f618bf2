#pragma once
// Program folder and the conversions between stored (relative) and absolute paths.
#include <cstddef>
#include <cstdint>
#include <string>

// The program folder with its trailing '/' (empty until SetAppDir or InitCommonUtils).
const std::string& AppDir();
// Sets the program folder; a trailing '/' is added when missing.
void SetAppDir(const std::string& dir);
// Clears the program folder (DoneCommonUtils).
void ClearAppDir();

// Where a file dialog starts when nothing better is known: the user's home, or
// the program folder in portable use (set at start; AppDir until then).
const std::string& UserFilesDir();
// Sets it; a trailing '/' is added when missing, the empty text clears it.
void SetUserFilesDir(const std::string& dir);

// The path without its leading AppDir when it lies in the program folder, otherwise unchanged.
// The result uses '/' as separator.
std::string MakeRelativePath(const std::string& path);
// An absolute path ("/...", or a drive path "X:\..." / "X:/...") comes back unchanged;
// anything else gets AppDir in front. Backslashes of a relative path (written on Windows)
// become '/'.
std::string MakeAbsolutePath(const std::string& path);
// A path as stored in the configuration, made absolute; "..." and the empty
// text (no file) give the empty text.
std::string StoredPathAbsolute(const std::string& text);

// A path as the user reads it: its bytes as UTF-8, where each byte that is not
// part of a valid UTF-8 sequence shows as U+FFFD (the name itself is left alone:
// the file is opened by its bytes).
std::string DisplayedPath(const std::string& path);

// The length of the well-formed UTF-8 sequence that starts at text[i], with its
// code point in code; 0 when the bytes there are not one (or i is past the end).
size_t Utf8SequenceAt(const std::string& text, size_t i, uint32_t& code);

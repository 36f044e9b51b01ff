#pragma once

// The calls on paths that each platform answers in its own way: wide text and the
// long-path form on Windows, absolute and real paths, and opening a file for reading.

#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwick {

#ifdef _WIN32
// The core's text as UTF-16 for the system's wide calls, and back. Paths in the core are
// UTF-8; a project's names, joined into them as written, are read as UTF-8 where their
// bytes are valid UTF-8 and as Windows-1252 elsewhere, on every system alike.
std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);
// text as UTF-8 into narrow; false when text holds a lone half of a surrogate pair, which
// UTF-8 has no form for and which would come back as another character, naming another
// file.
bool NarrowTextExactly(std::wstring_view text, std::string& narrow);

// relative, a path below some folder, with its levels named as Windows names them in any
// path it is given: "." and ".." resolved, and the dots and spaces it drops from the end
// of a level dropped ("a." is the file "a"). relative itself where it leads out of the
// folder or names a device.
std::string SystemLevelNames(const std::string& relative);

// path as the wide calls take it: absolute, with "." and ".." resolved, and with the
// \\?\ prefix that lifts the length limit of 260 characters.
std::wstring WidePath(const std::string& path);

// The path of the file open as handle (a HANDLE), every link resolved and with the
// long-path prefix; empty when it cannot be told.
std::wstring FinalPathOf(void* handle);

// The real path of an open file or folder, without the \\?\ prefix; empty when unknown.
std::string RealPathOfHandle(void* handle);
#endif

#ifndef _WIN32
// path with its "." and ".." levels resolved by its text, as Windows resolves every path
// it is given: "gone/../b" is "b" whether or not "gone" exists, and "link/../b" is "b"
// wherever the link leads. Every call below on a path takes it so. path itself when it
// has no such level.
std::string TextualPath(const std::string& path);
#endif

// path made absolute against the current folder, links left as they are.
std::string AbsolutePath(const std::string& path);

// Whether path names something that is neither a plain file nor a folder (a named pipe,
// a device), which a read could wait on for ever.
bool IsSpecialFile(const std::string& path);

// The file at path opened for reading bytes, or null with errno set.
std::FILE* OpenForReading(const std::string& path);

// A new file at path opened for writing bytes, or null with errno set; fails with EEXIST
// where something has that name already, link or not.
std::FILE* CreateForWriting(const std::string& path);

// The real path of path, every link and "." or ".." resolved; empty when there is none.
std::string RealPath(const std::string& path);

} // namespace tarnwick

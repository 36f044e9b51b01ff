#include "reader/cif_reader.h"

#include "reader/ascii_text.h"
#include "reader/error.h"
#include "reader/paths.h"
#include "reader/tokens.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace tarnwick {

namespace {

enum class Keyword { None, Component, EndComponent, Project, Files, Parts, Name, Category, LocalRoot, RefName };

// Tested in this order; a token with quotes in it never matches.
Keyword KeywordOf(std::string_view token)
{
    static constexpr std::pair<std::string_view, Keyword> kKeywords[] = {
        {"<COMPONENT>", Keyword::Component}, {"<ENDCOMPONENT>", Keyword::EndComponent},
        {"[PROJECT]", Keyword::Project},     {"[FILES]", Keyword::Files},
        {"[PARTS]", Keyword::Parts},         {"NAME", Keyword::Name},
        {"CATEGORY", Keyword::Category},     {"LOCALROOT", Keyword::LocalRoot},
        {"REFNAME", Keyword::RefName},
    };
    for (const auto& [word, keyword] : kKeywords)
        if (EqualsUpperCased(token, word))
            return keyword;
    return Keyword::None;
}

enum class Section { None, Files, Parts };

struct ReaderState {
    Section section = Section::None;
    bool waitName = false;
    bool waitCategory = false;
    bool waitLocalRoot = false;
    bool waitRefName = false;
    bool pairOpen = false;
};

void StoreValue(std::string_view token, ReaderState& state, tCIFfile& record)
{
    std::string value(token);
    if (state.waitName)
        record.Name = value;
    if (state.waitCategory)
        record.Category = value;
    if (state.waitLocalRoot) {
        // The cleaned root also replaces the value for every later store.
        value = StripQuotes(value);
        if (value.empty() || value.back() != '\\')
            value.push_back('\\');
        record.LocalRoot = value;
    }
    if (state.waitRefName)
        record.RefName = value;
    state.waitName = state.waitCategory = state.waitLocalRoot = state.waitRefName = false;

    if (state.section == Section::Files) {
        if (record.IsProject && state.pairOpen) {
            record.Files.back().Value = std::move(value);
            state.pairOpen = false;
        } else {
            record.Files.push_back({std::move(value), {}});
            if (record.IsProject)
                state.pairOpen = true;
        }
    } else if (state.section == Section::Parts) {
        record.Parts.push_back({std::move(value), 0});
    }
}

} // namespace

std::string ScannedText(std::string_view bytes)
{
    const size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 16 + 2);
    size_t lineStart = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (ch != '\r' && ch != '\n')
            continue;
        text.append(bytes.data() + lineStart, i - lineStart);
        text.append("\r\n");
        if (ch == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < bytes.size()) {
        text.append(bytes.data() + lineStart, bytes.size() - lineStart);
        text.append("\r\n");
    }
    return text;
}

namespace {

// Whether bytes already are their own scanned text (no NUL, every line, the last included, ended by CR LF): files
// written on Windows mostly are, and need no copy.
bool IsScannedText(std::string_view bytes)
{
    if (bytes.size() < 2 || bytes[bytes.size() - 2] != '\r' || bytes.back() != '\n')
        return bytes.empty();
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (ch == '\0')
            return false;
        if (ch == '\r') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
                return false;
            ++i;
        } else if (ch == '\n') {
            return false;
        }
    }
    return true;
}

} // namespace

tCIFfile ReadCIFBuffer(std::string_view bytes, const std::string& fileName)
{
    std::string converted;
    std::string_view text = bytes;
    if (!IsScannedText(bytes)) {
        converted = ScannedText(bytes);
        text = converted;
    }
    tCIFfile record;
    record.FileName = fileName;
    // A large file is mostly entries, at most one per line: room for them all at once spares the copies and slack of a
    // growing array, which for a project of millions of entries would be the largest part of its memory.
    if (text.size() > (1 << 20))
        record.Files.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    ReaderState state;
    int64_t position = 1;
    for (std::string_view token = NextToken(text, position); !token.empty(); token = NextToken(text, position)) {
        switch (KeywordOf(token)) {
        case Keyword::Component:
        case Keyword::EndComponent:
            break;
        case Keyword::Project:
            record.IsProject = true;
            break;
        case Keyword::Files:
            state.section = Section::Files;
            break;
        case Keyword::Parts:
            state.section = Section::Parts;
            break;
        case Keyword::Name:
            state.waitName = true;
            break;
        case Keyword::Category:
            state.waitCategory = true;
            break;
        case Keyword::LocalRoot:
            state.waitLocalRoot = true;
            break;
        case Keyword::RefName:
            state.waitRefName = true;
            break;
        case Keyword::None:
            StoreValue(token, state, record);
            break;
        }
    }
    return record;
}

namespace {

std::string ReadWholeFile(const std::string& path)
{
    // Opening a named pipe nobody writes to waits for ever, and a device such as /dev/zero never ends: only plain files
    // (and folders, which fail below) are opened.
    if (IsSpecialFile(path))
        throw CannotOpenFile(path, "Not a regular file");
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(OpenStreamForReading(path));
    if (!file)
        throw CannotOpenFile(path, errno ? errno : ENOENT);
    // Read straight into the result, sized from the file where the size is known; a folder opens but fails here.
    size_t expected = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        // A folder may report any size at all; trust only plausible ones.
        expected = size > 0 && size < (1L << 30) ? static_cast<size_t>(size) : 0;
        std::rewind(file.get());
    }
    std::string bytes(expected > 0 ? expected + 1 : size_t{1} << 16, '\0');
    size_t used = 0;
    errno = 0;
    for (;;) {
        const size_t wanted = bytes.size() - used;
        const size_t got = std::fread(bytes.data() + used, 1, wanted, file.get());
        used += got;
        if (got < wanted)
            break;
        bytes.resize(bytes.size() * 2);
    }
    if (std::ferror(file.get()))
        throw CannotOpenFile(path, errno ? errno : EIO);
    bytes.resize(used);
    return bytes;
}

} // namespace

void ReadCIFFile(const std::string& path, tCIFfile& record, std::string* bytes)
{
    std::string read = ReadWholeFile(path);
    record = ReadCIFBuffer(read, path);
    if (bytes != nullptr)
        *bytes = std::move(read);
}

} // namespace tarnwick

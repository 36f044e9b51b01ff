/*
 * Keeps a text record, in the destination folder, of what copies wrote there. Writing turns a
 * CopyRecord into a header line, then a line for each file and each folder, and publishes it under
 * the record's name. Reading parses that text back, keeping the lines before the first bad one and
 * adding a warning. Escaping and unescaping must stay each other's inverse, or places would change
 * between runs.
 */
#include "copy/copy_record.h"

#include "reader/ascii_text.h"

#include <algorithm>
#include <charconv>
#include <functional>

namespace tarnwick {

namespace {

// A name may hold any byte but the separator: the ones that would end or spoil a line are written as %XX.
void AppendEscaped(std::string& out, std::string_view place)
{
    for (const char ch : place) {
        if (ch == '%' || ch == '\n' || ch == '\r' || ch == '\0') {
            constexpr char kHex[] = "0123456789ABCDEF";
            const auto byte = static_cast<unsigned char>(ch);
            out += '%';
            // A percent sign, byte 0x25, gives the digits 2 and 5 and becomes %25; a line feed
            // becomes %0A.
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += ch;
        }
    }
}

bool Unescaped(std::string_view text, std::string& place)
{
    // Without a percent sign the text is the place itself. An empty place is refused here as at
    // the end.
    if (text.find('%') == std::string_view::npos) {
        place.assign(text);
        return !place.empty();
    }
    place.clear();
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '%') {
            place += text[at];
            continue;
        }
        // Two more characters must follow: in "a%4" the sign is at 1, and 1 + 2 reaches the size
        // 3, so the text is refused.
        if (at + 2 >= text.size())
            return false;
        const int high = HexDigitValue(text[at + 1]);
        const int low = HexDigitValue(text[at + 2]);
        if (high < 0 || low < 0)
            return false;
        place += static_cast<char>(high * 16 + low);
        at += 2;
    }
    return !place.empty();
}

// Takes the number before the next space and moves text past that space. The whole stretch must
// parse and fit the type: "12x " fails because parsing stops before the space. On failure text is
// left as it was.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& value)
{
    const size_t space = text.find(' ');
    if (space == std::string_view::npos || space == 0)
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + space, value);
    if (error != std::errc() || end != text.data() + space)
        return false;
    text.remove_prefix(space + 1);
    return true;
}

bool ParseLine(std::string_view line, CopyRecord& record)
{
    constexpr std::string_view kFile = "file ";
    constexpr std::string_view kFolder = "folder ";
    if (line.substr(0, kFile.size()) == kFile) {
        line.remove_prefix(kFile.size());
        RecordedFile file;
        // The place comes last and takes the rest of the line, so spaces in it need no escape.
        // Nothing joins the record unless all three parts parse.
        if (!TakeNumber(line, file.size) || !TakeNumber(line, file.modified) || !Unescaped(line, file.place))
            return false;
        record.files.push_back(std::move(file));
        return true;
    }
    if (line.substr(0, kFolder.size()) == kFolder) {
        std::string place;
        if (!Unescaped(line.substr(kFolder.size()), place))
            return false;
        record.folders.push_back(std::move(place));
        return true;
    }
    return false;
}

} // namespace

ReadRecord ParseCopyRecord(std::string_view text)
{
    ReadRecord read;
    read.record.files.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    size_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            // Written whole or not at all, a record ends with its last line's end: without, it was cut.
            read.warning = "line " + std::to_string(lineNumber + 1) + " is cut off; it and the rest are ignored";
            return read;
        }
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // A carriage return that belongs to a name is written as %0D, so a bare one here is not
        // part of the place.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1); // edited on Windows
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != kCopyRecordHeader) {
                read.warning = "it is not a record this version can read; it is ignored";
                return read;
            }
            continue;
        }
        if (!ParseLine(line, read.record)) {
            read.warning = "line " + std::to_string(lineNumber) + " is damaged; it and the rest are ignored";
            return read;
        }
    }
    if (lineNumber == 0)
        read.warning = "it is empty";
    return read;
}

std::string CopyRecordText(const CopyRecord& record)
{
    std::string text = std::string(kCopyRecordHeader) + '\n';
    size_t length = text.size();
    // The 48 covers "file ", two numbers of 20 characters, two spaces and the line end. Escapes
    // can exceed it, and the string then grows.
    for (const RecordedFile& file : record.files)
        length += file.place.size() + 48;
    for (const std::string& folder : record.folders)
        length += folder.size() + 8;
    text.reserve(length);
    char number[24];
    const auto appendNumber = [&](auto value) {
        const auto [end, error] = std::to_chars(number, number + sizeof number, value);
        text.append(number, end);
    };
    for (const RecordedFile& file : record.files) {
        text += "file ";
        appendNumber(file.size);
        text += ' ';
        appendNumber(file.modified);
        text += ' ';
        AppendEscaped(text, file.place);
        text += '\n';
    }
    for (const std::string& folder : record.folders) {
        text += "folder ";
        AppendEscaped(text, folder);
        text += '\n';
    }
    return text;
}

// Keys compare only when made with the same flag, and only within one run of the program, as
// std::hash promises no more.
size_t PlaceKey(std::string_view place, bool ignoresLetterCase)
{
    if (!ignoresLetterCase)
        return std::hash<std::string_view>{}(place);
    return std::hash<std::string>{}(UpperCase(place));
}

std::string RecordedPlace(std::string_view place)
{
    std::string recorded(place);
    // Where '/' is the separator already, a backslash may be part of a name and is kept.
    if constexpr (kPathSeparator != '/')
        for (char& ch : recorded)
            if (ch == kPathSeparator)
                ch = '/';
    return recorded;
}

bool PlaceStaysInside(std::string_view place)
{
    if (place.empty() || place.front() == '/')
        return false;
    // Letting start reach the size gives a trailing separator its empty last level: for "a/" the
    // second pass starts at 2 and refuses the place.
    for (size_t start = 0; start <= place.size();) {
        size_t end = place.find('/', start);
        if (end == std::string_view::npos)
            end = place.size();
        const std::string_view level = place.substr(start, end - start);
        if (level.empty() || level == "." || level == "..")
            return false;
        if (kWindowsNaming && (level.find_first_of("\\:") != std::string_view::npos || !DeviceNameIn(level).empty()))
            return false;
        start = end + 1;
    }
    return true;
}

ReadRecord ReadCopyRecord(const DestinationRoot& root)
{
    const DestinationRoot::Folder folder = root.Open("", false);
    if (!folder.fd)
        return {};
    std::string text;
    if (const int error = ReadWholeFileAt(folder.fd.get(), kCopyRecordName, text); error != 0) {
        ReadRecord unread;
        // A record that is not there is normal and brings no warning; one that is there but cannot
        // be read counts as found, so the two can be told apart.
        if (!IsNotFound(error)) {
            unread.warning = ErrorText(error);
            unread.found = true;
        }
        return unread;
    }
    ReadRecord read = ParseCopyRecord(text);
    read.found = true;
    read.text = std::move(text);
    return read;
}

int WriteCopyRecord(const DestinationRoot& root, const CopyRecord& record, std::string_view unchangedFrom)
{
    const std::string text = CopyRecordText(record);
    if (text == unchangedFrom)
        return 0; // an update run that changed nothing leaves the record as it was
    const DestinationRoot::Folder folder = root.Open("", false);
    if (!folder.fd)
        return folder.error;
    int error = 0;
    PendingFile pending(folder.fd.get(), 0666, error);
    if (error != 0)
        return error;
    // Returning here skips Publish, so a text written in part does not take the record's name.
    if (const int written = WriteToFile(pending.Fd(), text.data(), text.size()); written != 0)
        return written;
    return pending.Publish(kCopyRecordName, true);
}

} // namespace tarnwick

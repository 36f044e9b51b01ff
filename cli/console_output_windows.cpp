#include "cli/console_output.h"

#include "platform/file_system.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

namespace tarnwick {

namespace {

// How many bytes from the start of text end with a whole UTF-8 character: a character
// that a write splits is kept back for the next, as its halves alone print as two wrong
// ones.
size_t WholeCharacters(const std::string& text)
{
    size_t back = 0;
    while (back < text.size() && back < 4) {
        const auto byte = static_cast<unsigned char>(text[text.size() - 1 - back]);
        ++back;
        if ((byte & 0xC0) != 0x80) {
            const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? text.size() - back : text.size();
        }
    }
    return text.size();
}

class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type ch) override
    {
        if (!traits_type::eq_int_type(ch, traits_type::eof()))
            pending_.push_back(traits_type::to_char_type(ch));
        if (pending_.size() >= kBlock)
            WriteOut();
        return traits_type::not_eof(ch);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, static_cast<size_t>(count));
        if (pending_.size() >= kBlock)
            WriteOut();
        return count;
    }

    int sync() override
    {
        WriteOut();
        return 0;
    }

private:
    void WriteOut()
    {
        const size_t whole = WholeCharacters(pending_);
        const std::wstring wide = WideText(std::string_view(pending_).substr(0, whole));
        for (size_t done = 0; done < wide.size();) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 1 << 14));
            if (!::WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) || written == 0)
                break;
            done += written;
        }
        pending_.erase(0, whole);
    }

    static constexpr size_t kBlock = 1 << 16;
    HANDLE console_;
    std::string pending_;
};

void WriteToConsole(std::ostream& stream, DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return; // a pipe or a file
    // Never freed: it lives as long as the stream, which flushes it at the very end.
    stream.rdbuf(new ConsoleBuffer(handle));
}

} // namespace

void WriteUnicodeToConsoles()
{
    WriteToConsole(std::cout, STD_OUTPUT_HANDLE);
    WriteToConsole(std::cerr, STD_ERROR_HANDLE);
}

} // namespace tarnwick

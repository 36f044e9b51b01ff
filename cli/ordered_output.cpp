/*
 * Collects log lines and messages in two buffers and passes them on when a block is full or the
 * interval has passed. Flush is the only way out for messages and always sends the log first,
 * which is what keeps the order.
 */
#include "cli/ordered_output.h"

#include "cli/visible_text.h"

namespace tarnwick {

namespace {

constexpr size_t kBlock = 1 << 16;

void Pass(std::ostream& stream, std::string& buffer)
{
    if (!buffer.empty())
        stream.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
    stream.flush();
}

} // namespace

OrderedOutput::OrderedOutput(std::ostream& log, std::ostream& messages, std::chrono::milliseconds flushInterval)
    : logStream_(log), messageStream_(messages), flushInterval_(flushInterval),
      lastFlush_(std::chrono::steady_clock::now())
{
    // The room beyond kBlock holds the line that crosses the limit, usually without a
    // reallocation.
    log_.reserve(kBlock + 4096);
}

void OrderedOutput::Log(std::string_view line)
{
    AppendVisible(log_, line);
    EndLogLine();
}

void OrderedOutput::EndLogLine()
{
    log_.push_back('\n');
    // Due is asked first because Flush also sends the waiting messages and restarts the clock; a
    // block that is merely full sends the log alone.
    if (Due()) {
        Flush();
    } else if (log_.size() >= kBlock) {
        // The log may always go ahead of the messages: each of them follows its line still.
        Pass(logStream_, log_);
    }
}

void OrderedOutput::Message(std::string_view text)
{
    messages_.append("tarnwick-cli: ");
    AppendVisible(messages_, text);
    EndMessage();
}

void OrderedOutput::Message(std::string_view subject, std::string_view text)
{
    messages_.append("tarnwick-cli: ");
    AppendVisible(messages_, subject);
    messages_.append(": ");
    AppendVisible(messages_, text);
    EndMessage();
}

void OrderedOutput::EndMessage()
{
    messages_.push_back('\n');
    if (messages_.size() >= kBlock || Due())
        Flush();
}

void OrderedOutput::Flush()
{
    Pass(logStream_, log_);
    Pass(messageStream_, messages_);
    lastFlush_ = std::chrono::steady_clock::now();
}

// Asked only when a line ends: there is no timer, so text waits in the buffers while nothing more
// is written.
bool OrderedOutput::Due() const
{
    return flushInterval_.count() > 0 && std::chrono::steady_clock::now() - lastFlush_ >= flushInterval_;
}

} // namespace tarnwick

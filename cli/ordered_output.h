#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>

namespace tarnwick {

// The log on one stream and the program's messages about it (a failed file's reason, an
// error) on another, for when both end up in one terminal or file (2>&1): a message goes
// out only after every log line written before it, so a reason never comes before the
// "Error in coping" line it explains. Both go out in large blocks, since a copy of many
// missing files has two lines per file, and on one clock: a log that someone watches is
// passed on at least every flushInterval (never by time while it is zero), and whenever
// the messages go out, the log so far goes out first.
// Names in the lines may hold any byte: the control bytes go out as %XX (AppendVisible).
class OrderedOutput {
public:
    OrderedOutput(std::ostream& log, std::ostream& messages,
                  std::chrono::milliseconds flushInterval = std::chrono::milliseconds(0));
    ~OrderedOutput() { Flush(); }
    OrderedOutput(const OrderedOutput&) = delete;
    OrderedOutput& operator=(const OrderedOutput&) = delete;

    // A log line, escaped as a whole.
    void Log(std::string_view line);
    // The log line being written, for a line built of parts; EndLogLine ends it.
    std::string& LogBuffer() { return log_; }
    void EndLogLine();

    // "tarnwick-cli: " and text as one line.
    void Message(std::string_view text);
    // "tarnwick-cli: subject: text" as one line, such as a file and why it was not copied.
    void Message(std::string_view subject, std::string_view text);

    // Passes everything written so far on, the log first, through the streams' own buffers.
    void Flush();

private:
    void EndMessage();
    bool Due() const;

    std::ostream& logStream_;
    std::ostream& messageStream_;
    std::chrono::milliseconds flushInterval_;
    std::chrono::steady_clock::time_point lastFlush_;
    std::string log_;
    std::string messages_;
};

} // namespace tarnwick

#pragma once

#include <functional>
#include <string_view>

namespace tarnwick {

// Receives the lines the log pane gains, one call per line, in order.
using LogSink = std::function<void(std::string_view line)>;

} // namespace tarnwick

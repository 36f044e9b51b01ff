/*
 * Cuts a failing layout down by greedy search. Each round lists the layouts one removal or one
 * plainer option away, tries them in order, and starts the next round from the first that still
 * breaks the same promise. It ends when a whole round finds none, or when the time is up.
 */
#include "layout_shrink.h"

#include <algorithm>

namespace tarnwick::layouts {

namespace {

// Every layout one step smaller or plainer than layout.
std::vector<Layout> SmallerByOne(const Layout& layout)
{
    std::vector<Layout> smaller;
    // Whole components come first, so one success takes all their files along. The last component
    // stays, as does each component's last file below; the entries may all go.
    for (size_t c = 0; c < layout.components.size() && layout.components.size() > 1; ++c) {
        Layout less = layout;
        less.components.erase(less.components.begin() + static_cast<std::ptrdiff_t>(c));
        smaller.push_back(less);
    }
    for (size_t c = 0; c < layout.components.size(); ++c)
        for (size_t f = 0; f < layout.components[c].files.size() && layout.components[c].files.size() > 1; ++f) {
            Layout less = layout;
            auto& files = less.components[c].files;
            files.erase(files.begin() + static_cast<std::ptrdiff_t>(f));
            smaller.push_back(less);
        }
    for (size_t e = 0; e < layout.entries.size(); ++e) {
        Layout less = layout;
        less.entries.erase(less.entries.begin() + static_cast<std::ptrdiff_t>(e));
        smaller.push_back(less);
    }
    if (layout.appearance) {
        Layout less = layout;
        less.appearance.reset();
        smaller.push_back(less);
    }
    if (layout.safeLinks) {
        Layout less = layout;
        less.safeLinks = false;
        smaller.push_back(less);
    }
    if (layout.parallelFiles != 1) {
        Layout less = layout;
        less.parallelFiles = 1;
        smaller.push_back(less);
    }
    return smaller;
}

bool Breaks(const std::vector<Failure>& failures, const std::string& kind)
{
    return std::any_of(failures.begin(), failures.end(), [&](const Failure& failure) { return failure.kind == kind; });
}

} // namespace

Layout Shrink(Layout layout, const std::string& kind, const LayoutTrial& trial, std::chrono::seconds budget)
{
    const auto end = std::chrono::steady_clock::now() + budget;
    for (bool smaller = true; smaller;) {
        smaller = false;
        for (const Layout& candidate : SmallerByOne(layout)) {
            // Looked at only between trials, so a trial under way can run past the end.
            if (std::chrono::steady_clock::now() > end)
                return layout;
            if (Breaks(trial(candidate), kind)) {
                layout = candidate;
                smaller = true;
                // The other candidates still hold what was just dropped, so a new list is needed.
                // With components A, B, C and only B needed, A goes, then C, and B stays.
                break;
            }
        }
    }
    return layout;
}

} // namespace tarnwick::layouts

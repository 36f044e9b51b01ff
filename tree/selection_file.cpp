#include "tree/selection_file.h"

#include "reader/error.h"
#include "tree/node_paths.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

Error CannotWrite(const std::string& path, const std::string& reason)
{
    return Error("Cannot write file \"" + path + "\". " + reason);
}

} // namespace

std::vector<std::string> ReadSelectionFile(const std::string& path)
{
    // A folder opens as a stream that just reads nothing, which would pass for an empty
    // selection.
    std::error_code ec;
    std::ifstream in(path, std::ios::binary);
    if (!in || fs::is_directory(path, ec))
        throw Error("cannot read " + path);
    std::vector<std::string> nodes;
    size_t lineNumber = 1;
    const auto endLine = [&](std::string& line) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            nodes.push_back(line);
        line.clear();
    };
    std::string line;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::string_view piece(buffer, static_cast<size_t>(in.gcount()));
        for (size_t start = 0; start < piece.size();) {
            const size_t end = piece.find('\n', start);
            line.append(piece.substr(start, end == std::string_view::npos ? end : end - start));
            if (line.size() > kMaxSelectionLine)
                throw Error("line " + std::to_string(lineNumber) + " of " + path + " is longer than 1 MB");
            if (end == std::string_view::npos)
                break;
            endLine(line);
            start = end + 1;
        }
    }
    if (in.bad())
        throw Error("cannot read " + path);
    endLine(line);
    return nodes;
}

void WriteSelectionFile(const ComponentTree& tree, const std::string& path)
{
    // Made anew, never opened where it stands: a link put at the temporary name must not
    // lead the write into another file.
    std::string temporary;
    std::FILE* out = nullptr;
    for (int attempt = 0; out == nullptr; ++attempt) {
        temporary = path + ".tarnwick-new" + (attempt == 0 ? "" : std::to_string(attempt));
        out = std::fopen(temporary.c_str(), "wbx");
        if (out == nullptr && (errno != EEXIST || attempt == 99))
            throw CannotWrite(path, std::generic_category().message(errno));
    }
    bool written = true;
    tree.ForEachPreOrder([&](NodeId node) {
        if (written && tree.IsChecked(node)) {
            const std::string line = TextPath(tree, node) + '\n';
            written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
        }
    });
    const int reason = errno;
    if (std::fclose(out) != 0 || !written) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw CannotWrite(path, std::generic_category().message(written ? errno : reason));
    }
    std::error_code ec;
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw CannotWrite(path, ec.message());
    }
}

AppliedSelection ApplySelection(ComponentTree& tree, const std::vector<std::string>& names)
{
    AppliedSelection applied;
    tree.ForEachPreOrder([&](NodeId node) {
        if (tree.IsChecked(node)) {
            applied.changed.push_back(node);
            tree.SetChecked(node, false, &applied.changed);
        }
    });
    NodeIndex index(tree);
    for (const std::string& name : names) {
        const std::vector<NodeId>& nodes = index.Find(name);
        if (nodes.empty())
            applied.unmatched.push_back(name);
        for (const NodeId node : nodes)
            if (!tree.IsChecked(node)) {
                const CheckWrites writes = MouseFlip(tree, node);
                applied.changed.insert(applied.changed.end(), writes.begin(), writes.end());
            }
    }
    return applied;
}

} // namespace tarnwick

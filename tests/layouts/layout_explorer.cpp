// Draws project layouts from seeds, makes each on a real file system, and holds the dry
// run and the copy of every one to the promises in invariants.h. A layout that breaks one
// is told by its seed, made smaller, and printed as shell commands with the tarnwick-cli
// command lines that show it.
//
// Usage: layout_explorer [--root DIR] [--elsewhere DIR] [--seed S | --first S --count N]
//                        [--reports N] [--no-shrink] [--keep] [--list]
// --root DIR       where layouts are made (the system's temporary folder by default)
// --elsewhere DIR  a folder on a second file system, where some destinations go
// --seed S         the one layout of seed S; --first and --count a run of seeds
//                  (TARNWICK_LAYOUTS=N sets the count, 200 by default)
// --reports N      how many failing layouts to print in full, each showing a kind of
//                  failure not printed before (6 by default)
// --no-shrink      prints failing layouts as drawn
// --keep           leaves the layouts' folders in place
// --list           one line per failure of every failing layout
// Exit status: 0 all kept their promises, 1 some did not, 2 bad usage.

#include "file_system_traits.h"
#include "invariants.h"
#include "layout.h"
#include "layout_generator.h"
#include "layout_run.h"
#include "layout_shrink.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace tarnwick::layouts {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kDefaultCount = 200;
constexpr size_t kDefaultReports = 6;
constexpr auto kShrinkBudget = std::chrono::seconds(20);
// Seeds listed per kind in the summary.
constexpr size_t kSeedsShown = 12;

struct Options {
    fs::path root = fs::temp_directory_path();
    fs::path elsewhere;
    uint64_t first = 0;
    std::optional<uint64_t> count;
    size_t reports = kDefaultReports;
    bool shrink = true;
    bool keep = false;
    bool list = false;
};

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--root") {
            options.root = value();
        } else if (arg == "--elsewhere") {
            options.elsewhere = value();
        } else if (arg == "--seed") {
            options.first = std::stoull(value());
            options.count = 1;
        } else if (arg == "--first") {
            options.first = std::stoull(value());
        } else if (arg == "--count") {
            options.count = std::stoull(value());
        } else if (arg == "--reports") {
            options.reports = std::stoul(value());
        } else if (arg == "--no-shrink") {
            options.shrink = false;
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--list") {
            options.list = true;
        } else {
            throw std::invalid_argument("unknown argument " + arg);
        }
    }
    if (!options.count) {
        const char* layouts = std::getenv("TARNWICK_LAYOUTS");
        options.count = layouts != nullptr ? std::stoull(layouts) : kDefaultCount;
    }
    return options;
}

std::string TraitsText(const FileSystemTraits& traits)
{
    return std::string(traits.symlinks ? "symbolic links" : "no symbolic links") +
           (traits.hardLinks ? ", hard links" : ", no hard links") +
           (traits.ignoresCase ? ", letter case ignored" : ", letter case heeded") +
           (traits.stableIdentities ? "" : ", inode numbers that do not hold");
}

// Runs layouts, each in fresh folders of its own below the roots.
class Explorer {
public:
    explicit Explorer(const Options& options) : options_(options)
    {
        const std::string name = "tarnwick-layouts-" + std::to_string(::getpid());
        work_ = MakeFolder(options.root / name);
        rootTraits_ = ProbeFileSystem(work_);
        if (!options.elsewhere.empty()) {
            elsewhereWork_ = MakeFolder(options.elsewhere / (name + "-elsewhere"));
            elsewhereTraits_ = ProbeFileSystem(elsewhereWork_);
        }
    }

    ~Explorer()
    {
        if (options_.keep)
            return;
        std::error_code ec;
        fs::remove_all(work_, ec);
        if (!elsewhereWork_.empty())
            fs::remove_all(elsewhereWork_, ec);
    }

    Explorer(const Explorer&) = delete;
    Explorer& operator=(const Explorer&) = delete;

    Layout Generate(uint64_t seed) const
    {
        return GenerateLayout(seed, rootTraits_,
                              elsewhereWork_.empty() ? std::nullopt
                                                     : std::optional<FileSystemTraits>(elsewhereTraits_));
    }

    // The layout's failures, and the appearance as the run chose it.
    std::pair<std::vector<Failure>, std::optional<Appearance>> Run(const Layout& layout)
    {
        const std::string name = "layout-" + std::to_string(layout.seed) + "-" + std::to_string(++runs_);
        LayoutFolders folders{MakeFolder(work_ / name), {}};
        if (!elsewhereWork_.empty())
            folders.elsewhere = MakeFolder(elsewhereWork_ / name);
        const PlaceKeys keys(folders, rootTraits_, elsewhereTraits_);
        std::vector<Failure> failures;
        std::optional<Appearance> appearance;
        try {
            const Observed observed = RunLayout(layout, folders, keys);
            failures = CheckInvariants(observed);
            appearance = observed.appearance;
        } catch (const std::exception& error) {
            failures.push_back({"explorer-error", keys.Shown(error.what())});
        }
        lastFolders_ = folders;
        if (!options_.keep) {
            std::error_code ec;
            fs::remove_all(folders.root, ec);
            if (!folders.elsewhere.empty())
                fs::remove_all(folders.elsewhere, ec);
        }
        return {failures, appearance};
    }

    std::vector<std::string> Shell(const Layout& layout) const
    {
        return ShellLines(layout, rootTraits_.ignoresCase, elsewhereTraits_.ignoresCase);
    }

    std::string Describe() const
    {
        std::string text = "layouts below " + options_.root.string() + " (" + TraitsText(rootTraits_) + ")";
        if (!elsewhereWork_.empty())
            text +=
                ", some destinations below " + options_.elsewhere.string() + " (" + TraitsText(elsewhereTraits_) + ")";
        return text;
    }

    const LayoutFolders& LastFolders() const { return lastFolders_; }

private:
    static fs::path MakeFolder(const fs::path& path)
    {
        fs::create_directories(path);
        return fs::canonical(path);
    }

    const Options& options_;
    fs::path work_;
    fs::path elsewhereWork_;
    FileSystemTraits rootTraits_;
    FileSystemTraits elsewhereTraits_;
    size_t runs_ = 0;
    LayoutFolders lastFolders_;
};

std::string AgainCommand(const Options& options, uint64_t seed)
{
    std::string command = "layout_explorer --seed " + std::to_string(seed) + " --root " + options.root.string();
    if (!options.elsewhere.empty())
        command += " --elsewhere " + options.elsewhere.string();
    return command;
}

// Prints the layout's failures and the layout, made smaller while it still shows kind.
void Report(Explorer& explorer, const Options& options, Layout layout, const std::vector<Failure>& failures,
            const std::string& kind)
{
    std::cout << "FAIL layout " << layout.seed << ", destination " << layout.destinationKind << "\n";
    for (const Failure& failure : failures)
        std::cout << "  " << failure.kind << ": " << failure.detail << "\n";
    std::cout << "  again: " << AgainCommand(options, layout.seed) << "\n";
    if (options.keep)
        std::cout << "  kept in " << explorer.LastFolders().root.string() << "\n";
    const size_t entries = layout.entries.size();
    const size_t components = layout.components.size();
    if (options.shrink) {
        layout = Shrink(
            layout, kind, [&](const Layout& candidate) { return explorer.Run(candidate).first; }, kShrinkBudget);
        std::cout << "  made smaller while it shows " << kind << " (" << layout.entries.size() << " of " << entries
                  << " entries, " << layout.components.size() << " of " << components << " components), it shows:\n";
        for (const Failure& failure : explorer.Run(layout).first)
            std::cout << "    " << failure.kind << ": " << failure.detail << "\n";
    }
    std::cout << "  as shell commands:\n";
    for (const std::string& line : explorer.Shell(layout))
        std::cout << "    " << line << "\n";
    std::cout << std::flush;
}

int Explore(const Options& options)
{
    Explorer explorer(options);
    std::cout << "layout_explorer: " << *options.count << " layouts from seed " << options.first << ", "
              << explorer.Describe() << "\n"
              << std::flush;
    const auto start = std::chrono::steady_clock::now();
    std::map<std::string, std::vector<uint64_t>> seedsByKind;
    std::set<std::string> reportedKinds;
    size_t reports = 0, failed = 0;
    for (uint64_t seed = options.first; seed < options.first + *options.count; ++seed) {
        Layout layout = explorer.Generate(seed);
        auto [failures, appearance] = explorer.Run(layout);
        if (failures.empty())
            continue;
        ++failed;
        if (options.list)
            for (const Failure& failure : failures)
                std::cout << "layout " << seed << ": " << failure.kind << ": " << failure.detail << "\n";
        std::string newKind;
        for (const Failure& failure : failures) {
            seedsByKind[failure.kind].push_back(seed);
            if (newKind.empty() && !reportedKinds.count(failure.kind))
                newKind = failure.kind;
        }
        if (newKind.empty() || reports >= options.reports)
            continue;
        ++reports;
        for (const Failure& failure : failures)
            reportedKinds.insert(failure.kind);
        layout.appearance = appearance; // the target it took, kept as the layout is made smaller
        Report(explorer, options, layout, failures, newKind);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << *options.count << " layouts in " << static_cast<int>(took.count() * 10) / 10.0 << " s";
    if (failed == 0) {
        std::cout << ", every promise kept\n";
        return 0;
    }
    std::cout << ", " << failed << " broke a promise:\n";
    for (const auto& [kind, seeds] : seedsByKind) {
        std::cout << "  " << kind << " in " << seeds.size() << ": seeds";
        for (size_t i = 0; i < seeds.size() && i < kSeedsShown; ++i)
            std::cout << " " << seeds[i];
        std::cout << (seeds.size() > kSeedsShown ? " ...\n" : "\n");
    }
    return 1;
}

} // namespace
} // namespace tarnwick::layouts

int main(int argc, char** argv)
{
    tarnwick::layouts::Options options;
    try {
        options = tarnwick::layouts::ParseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "layout_explorer: " << error.what() << "\n";
        return 2;
    }
    try {
        return tarnwick::layouts::Explore(options);
    } catch (const std::exception& error) {
        std::cerr << "layout_explorer: " << error.what() << "\n";
        return 2;
    }
}

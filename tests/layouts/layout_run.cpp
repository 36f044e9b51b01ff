#include "layout_run.h"

#include "copy/copy_plan.h"
#include "test_files.h"
#include "tree/check_propagation.h"

#include <fstream>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick::layouts {

namespace fs = std::filesystem;

namespace {

FileBytes ReadFile(const fs::path& path)
{
    FileBytes file;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return file;
    file.found = true;
    file.modified = int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    file.content = test::ReadText(path);
    return file;
}

// The index of the file whose target the user's file takes, and from which file on it is
// there; nothing when the dry run found no target free that no other file shares.
std::optional<std::pair<size_t, size_t>> ChooseAppearance(const Appearance& appearance, const Observed& observed)
{
    std::map<std::string, size_t> named; // how many files of the plan have a target there
    for (const PlannedCopy& planned : observed.plan)
        if (const std::optional<std::string> key = observed.TargetKey(planned.target))
            ++named[*key];
    std::vector<size_t> free;
    for (size_t i = 0; i < observed.plan.size(); ++i) {
        const PlannedCopy& planned = observed.plan[i];
        const std::optional<std::string> key = observed.TargetKey(planned.target);
        // Written in steps that can be watched: an empty file gives no moment between the
        // look at its target and its name.
        if (planned.action != PlannedAction::New || planned.bytes == 0 || !key || named[*key] != 1)
            continue;
        if (appearance.target && observed.BelowDestination(planned.target) == *appearance.target)
            return std::pair{i, appearance.atFile};
        free.push_back(i);
    }
    if (appearance.target || free.empty())
        return std::nullopt;
    const size_t index = free[appearance.pick % free.size()];
    return std::pair{index, index};
}

// As root: the kernel forgets the pages and names it holds, so that the next looks ask
// the file systems themselves.
void DropCachedFiles()
{
    ::sync();
    std::ofstream("/proc/sys/vm/drop_caches") << "3\n";
}

// Whether the user's file could be made; the way to it may not be free.
bool Plant(const fs::path& path, const std::string& content)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary) << content;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

} // namespace

std::string Observed::BelowDestination(const std::string& target) const
{
    return target.rfind(destination + "/", 0) == 0 ? target.substr(destination.size() + 1) : target;
}

fs::path Observed::TargetPath(const std::string& target) const
{
    // Joined as text: a level left empty in the project's text makes the rest begin
    // with a separator, which would make a path of its own.
    return fs::path(destinationReal + "/" + BelowDestination(target)).lexically_normal();
}

std::optional<std::string> Observed::TargetKey(const std::string& target) const
{
    if (target.rfind(destination + "/", 0) != 0)
        return std::nullopt;
    return keys.KeyOf(TargetPath(target));
}

Observed RunLayout(const Layout& layout, const LayoutFolders& folders, const PlaceKeys& keys)
{
    Observed observed(keys);
    observed.appearance = layout.appearance;
    try {
        MakeLayout(layout, folders);
    } catch (const fs::filesystem_error& error) {
        observed.setupError = keys.Shown(error.what());
        return observed;
    }
    ComponentTree tree;
    try {
        tree = test::Open(PathOf(folders, {false, layout.ProjectFile()}).string()).tree;
    } catch (const std::exception& error) {
        observed.setupError = std::string("the project could not be opened: ") + error.what();
        return observed;
    }
    MouseFlip(tree, tree.GetFirstNode());
    std::vector<std::string> sources;
    tree.ForEachPreOrder([&](NodeId node) {
        if (tree.HasPayload(node))
            sources.push_back(tree.Path(node));
    });
    observed.sourceWays = SourceWays(sources, keys);
    observed.destination = PathOf(folders, layout.destination).string();
    // A loop of links where the chosen folder is leaves its text as it is.
    std::error_code ec;
    const fs::path destinationReal = fs::weakly_canonical(observed.destination, ec);
    observed.destinationReal = ec ? observed.destination : destinationReal.string();

    CopyOptions options;
    options.refuseOutsideSources = layout.safeLinks;
    options.parallelFiles = layout.parallelFiles;
    observed.before = TakeSnapshot(keys);
    observed.plan = PlanCopy(tree, observed.destination, options);
    observed.afterDryRun = TakeSnapshot(keys);
    // Where nothing can be written below the chosen folder, the program and tarnwick-cli
    // say so and copy nothing.
    observed.destinationProblem = DestinationProblem(observed.destination);
    if (!observed.destinationProblem.empty()) {
        observed.afterCopy = observed.afterDryRun;
        return observed;
    }
    for (const PlannedCopy& planned : observed.plan)
        observed.sources.emplace(planned.source, ReadFile(fs::path(planned.source).lexically_normal()));

    if (layout.appearance) {
        if (const auto chosen = ChooseAppearance(*layout.appearance, observed)) {
            const auto [index, atFile] = *chosen;
            observed.planted =
                PlantedFile{index, *observed.TargetKey(observed.plan[index].target), layout.appearance->content};
            observed.appearance->target = observed.BelowDestination(observed.plan[index].target);
            observed.appearance->atFile = atFile;
            const fs::path path = observed.TargetPath(observed.plan[index].target);
            // After the copy looked at the target and while it writes the file, which is
            // when a new target's name must stay with whoever takes it: the first report of
            // bytes written for that file, on this thread as files go one at a time.
            options.progress = [&observed, atFile, path, bytesAtStart = std::optional<uint64_t>(),
                                tried = false](const CopyProgress& progress) mutable {
                if (tried || progress.filesDone != atFile)
                    return;
                if (!bytesAtStart) {
                    bytesAtStart = progress.bytesDone;
                    return;
                }
                if (progress.bytesDone == *bytesAtStart)
                    return;
                tried = true;
                observed.planted->planted = Plant(path, observed.planted->content);
            };
        }
    }
    options.notCopied = [&](const PlannedCopy& file) { observed.notCopied.push_back(file); };
    observed.summary = CopyCheckedFiles(
        tree, observed.destination, [&](std::string_view line) { observed.log.emplace_back(line); }, options);
    // A FUSE file system that ignores letter case gives one file another number for each
    // case of its name, and the kernel keeps what it read of each apart: after the copy,
    // a look by another name than the one written may show the old file's pages until
    // they are dropped.
    if (const std::optional<std::string> key = keys.KeyOf(observed.destinationReal);
        key && !keys.StableIdentities(*key))
        DropCachedFiles();
    observed.afterCopy = TakeSnapshot(keys);
    for (const PlannedCopy& planned : observed.plan)
        observed.targets.emplace(planned.target, ReadFile(observed.TargetPath(planned.target)));
    return observed;
}

} // namespace tarnwick::layouts

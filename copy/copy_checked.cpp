#include "copy/copy_checked.h"

#include "copy/copy_steps.h"
#include "copy/destination_root.h"
#include "copy/file_copy.h"
#include "copy/pending_file.h"
#include "copy/source_checks.h"
#include "reader/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unordered_set>

namespace tarnwick {

namespace {

struct OpenSource {
    UniqueFd fd;
    struct stat info {};
    int error = 0;
};

// Follows a symbolic link, as copying a file does; refuses anything but a regular file.
OpenSource OpenSourceFile(const std::string& path)
{
    OpenSource source;
    // Non-blocking, so that a named pipe given as a source cannot hang the walk.
    source.fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!source.fd || ::fstat(source.fd.get(), &source.info) != 0) {
        source.error = errno;
    } else if (!S_ISREG(source.info.st_mode)) {
        source.error = S_ISDIR(source.info.st_mode) ? EISDIR : EINVAL;
    } else {
        ::fcntl(source.fd.get(), F_SETFL, ::fcntl(source.fd.get(), F_GETFL) & ~O_NONBLOCK);
    }
    return source;
}

class CheckedFilesCopy {
public:
    CheckedFilesCopy(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log,
                     const CopyOptions& options)
        : tree_(tree), chosenFolder_(chosenFolder), log_(log), options_(options),
          projectSources_(tree, chosenFolder),
          outsideCheck_(ExtractFilePath(tree.GetFirstNode() == kNoNode ? std::string() : tree.Path(tree.GetFirstNode())))
    {
        control_.stop = options.stop;
        if (options_.progress)
            control_.onBytes = [this](uint64_t bytes) {
                progress_.bytesDone += bytes;
                options_.progress(progress_);
            };
    }

    CopySummary Run()
    {
        if (options_.progress)
            CountTotals();
        ForEachCopyStep(tree_, chosenFolder_, [this](const CopyStep& step) {
            if (summary_.cancelled || Stopped()) {
                summary_.cancelled = true;
                return;
            }
            if (options_.progress) {
                progress_.source = step.source;
                options_.progress(progress_);
            }
            CopyOne(step);
            ++progress_.filesDone;
        });
        return summary_;
    }

private:
    bool Stopped() const { return options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed) != 0; }

    void CountTotals()
    {
        progress_.filesTotal = CountCopySteps(tree_);
        ForEachCopyStep(tree_, chosenFolder_, [this](const CopyStep& step) {
            struct stat info {};
            if (::stat(step.source.c_str(), &info) == 0)
                progress_.bytesTotal += static_cast<uint64_t>(info.st_size);
        });
    }

    void CopyOne(const CopyStep& step)
    {
        if (!step.inside)
            return Refuse(step, "the target would lie outside the chosen folder");

        // The folder comes first, as it is made whether or not the file can be copied.
        bool created = false;
        DestinationRoot::Folder folder = Root().Open(step.relativeFolder, true, &created);
        if (folder.throughLink)
            return Refuse(step, "a symbolic link stands on the way into the chosen folder");

        OpenSource source = OpenSourceFile(step.source);
        if (source.error == ENOENT) {
            // Written with other letter case than the file has, perhaps.
            const std::string found = resolver_.Resolve(step.source);
            if (found != step.source)
                source = OpenSourceFile(found);
        }
        if (source.error != 0)
            return Fail(step, ErrorText(source.error));
        if (options_.refuseOutsideSources && outsideCheck_.LeadsOutside(step.source))
            return Refuse(step, "its real path leads outside the project folder");
        if (!folder.fd)
            return Fail(step, ErrorText(folder.error));
        // Once per folder and run: what a run killed part-way left there goes.
        if (visitedFolders_.insert(step.relativeFolder).second && !created)
            RemoveStaleTemporaries(folder.fd.get());

        if (TargetIsProjectSource(folder.fd.get(), step.fileName))
            return Refuse(step, "the target is a source file of the open project");

        const FileCopyResult result = CopyFileInto(source.fd.get(), source.info, folder.fd.get(), step.fileName, control_);
        switch (result.status) {
        case FileCopyStatus::Copied:
        case FileCopyStatus::Unchanged:
            ++summary_.copied;
            log_("Copy " + step.source + " to " + step.target);
            return;
        case FileCopyStatus::Cancelled:
            summary_.cancelled = true;
            return;
        case FileCopyStatus::Failed:
            return Fail(step, result.reason);
        }
    }

    // Made and opened with the first file to go there: a copy of nothing leaves no folder.
    const DestinationRoot& Root()
    {
        if (!root_) {
            std::error_code ec;
            std::filesystem::create_directories(chosenFolder_, ec);
            root_.emplace(chosenFolder_);
        }
        return *root_;
    }

    bool TargetIsProjectSource(int folderFd, const std::string& name) const
    {
        struct stat target {};
        return ::fstatat(folderFd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode) &&
               projectSources_.Contains(target);
    }

    void Fail(const CopyStep& step, std::string_view reason)
    {
        ++summary_.failed;
        Report(step, reason);
    }

    void Refuse(const CopyStep& step, std::string_view reason)
    {
        ++summary_.refused;
        Report(step, reason);
    }

    void Report(const CopyStep& step, std::string_view reason)
    {
        log_("Error in coping " + step.source + " TO " + step.target);
        if (options_.reason)
            options_.reason(step.source, reason);
    }

    const ComponentTree& tree_;
    const std::string& chosenFolder_;
    const LogSink& log_;
    const CopyOptions& options_;
    std::optional<DestinationRoot> root_;
    ProjectSources projectSources_;
    OutsideSourceCheck outsideCheck_;
    CaseInsensitiveResolver resolver_;
    std::unordered_set<std::string> visitedFolders_;
    FileCopyControl control_;
    CopyProgress progress_;
    CopySummary summary_;
};

} // namespace

CopySummary CopyCheckedFiles(const ComponentTree& tree, const std::string& chosenFolder, const LogSink& log,
                             const CopyOptions& options)
{
    return CheckedFilesCopy(tree, chosenFolder, log, options).Run();
}

} // namespace tarnwick

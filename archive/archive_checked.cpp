#include "archive/archive_checked.h"

#include "archive/archive_writer.h"
#include "copy/copy_decision.h"
#include "copy/copy_steps.h"
#include "copy/ordered_batch_pool.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "reader/error.h"
#include "reader/paths.h"

#include <algorithm>
#include <exception>
#include <thread>

namespace tarnwick {

namespace {

// libarchive compresses on the calling thread alone; the sources are judged and read ahead on others, so that reading
// and compressing overlap as they do for tar and its gzip. Files up to kReadAheadLimit are read whole there; a larger
// one is read as it goes into the archive, so that what waits in memory stays small: at most kBatch * kWindow files.
constexpr size_t kBatch = 16;
constexpr size_t kWindow = 8;
constexpr uint64_t kReadAheadLimit = 1 << 20;
constexpr size_t kChunk = 1 << 20;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

// A source judged, with its data when it was small enough to read ahead.
struct JudgedFile {
    CopyDecision decision;
    std::string data;
    bool readAhead = false;
};

// The entry's name: the target's place below the archive, '/' between folders, in UTF-8.
std::string EntryName(const CopyStep& step)
{
    std::string place = PlaceBelowDestination(step);
    if (kWindowsNaming)
        std::replace(place.begin(), place.end(), '\\', '/');
    return DisplayText(place);
}

// All of input, expected bytes long as last looked at; 0, or the system's code of the failure. Sized to the file from
// the start: most sources are a few kilobytes, and a larger buffer per file would cost a fresh mapping from the system.
int ReadWhole(FileHandle input, uint64_t expected, std::string& data)
{
    data.resize(static_cast<size_t>(expected) + 1); // the byte more tells a file that grew since
    size_t have = 0;
    for (;;) {
        if (have == data.size())
            data.resize(data.size() * 2);
        size_t got = 0;
        const int error = ReadFromFile(input, data.data() + have, data.size() - have, got);
        if (error != 0 || got == 0) {
            data.resize(have);
            return error;
        }
        have += got;
    }
}

// An archive that would replace one of the files it is made of would lose that file.
void RefuseToReplaceSource(const ComponentTree& tree, const std::string& archivePath)
{
    FileStatus archive{};
    if (StatusOf(archivePath, archive) != 0)
        return;
    if (IsFolder(archive))
        throw Error("Cannot write " + archivePath + ": " + ErrorText(kErrorIsAFolder));
    ForEachCopyStep(tree, archivePath, [&](const CopyStep& step) {
        FileStatus source{};
        if (StatusOf(step.source, source) == 0 && IdentityOf(source) == IdentityOf(archive))
            throw Error("Cannot write " + archivePath + ": it is a source file of the open project");
    });
}

class CheckedFilesArchive {
public:
    CheckedFilesArchive(const ComponentTree& tree, const std::string& archivePath, const LogSink& log,
                        const CopyOptions& options)
        : tree_(tree), archivePath_(archivePath), log_(log), options_(options),
          judge_(tree, archivePath, options, CopyJudge::Mode::Archive)
    {
    }

    CopySummary Run(ArchiveFormat format)
    {
        const std::string folderPath = ExtractFilePath(archivePath_);
        const DestinationRoot root(folderPath.empty() ? "." : folderPath);
        const DestinationRoot::Folder folder = root.Open("", false);
        if (!folder.fd)
            throw Error("Cannot write " + archivePath_ + ": " + ErrorText(folder.error));
        int error = 0;
        PendingFile pending(folder.fd.get(), 0644, error);
        if (error != 0)
            throw Error("Cannot write " + archivePath_ + ": " + ErrorText(error));
        // Goes before pending does, which removes what was written unless it was published.
        ArchiveWriter writer(format, pending.Fd(), archivePath_);
        writer_ = &writer;

        if (options_.progress)
            CountTotals();
        const unsigned threads = options_.parallelFiles != 0 ? options_.parallelFiles
                                                             : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
        {
            OrderedBatchPool<CopyStep, JudgedFile> pool(
                {threads, kBatch, kWindow, kProgressInterval},
                {.run = [this](const CopyStep& step) { return Judge(step); },
                 .outOfMemory =
                     [](const CopyStep& step) {
                         JudgedFile file;
                         file.decision.file = {PlannedAction::Failed, step.source, step.target, "out of memory"};
                         file.decision.file.targetMetBefore = step.targetMetBefore;
                         return file;
                     },
                 .handBack = [this](const CopyStep& step, JudgedFile& file) { HandBack(step, file); },
                 .waiting = [this](const CopyStep& step) { ReportProgress(step.source); }});
            ForEachCopyStep(tree_, archivePath_, [&](const CopyStep& step) {
                if (!GivenUp())
                    pool.Add(step);
            });
            pool.WaitForAll();
        }
        if (failure_)
            std::rethrow_exception(failure_);
        if (Stopped()) {
            summary_.cancelled = true;
            return summary_;
        }
        writer.Finish();
        if (const int published = pending.Publish(ExtractFileName(archivePath_), true); published != 0)
            throw Error("Cannot write " + archivePath_ + ": " + ErrorText(published));
        return summary_;
    }

private:
    bool Stopped() const { return options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed) != 0; }
    bool GivenUp() const { return Stopped() || failure_ != nullptr; }

    void CountTotals()
    {
        progress_.filesTotal = CountCopySteps(tree_);
        if (!options_.countBytes)
            return;
        ForEachCopyStep(tree_, archivePath_, [this](const CopyStep& step) {
            FileStatus info{};
            if (StatusOf(step.source, info) == 0)
                progress_.bytesTotal += FileSize(info);
        });
    }

    void ReportProgress(std::string_view source)
    {
        if (!options_.progress)
            return;
        progress_.source = source;
        options_.progress(progress_);
    }

    // On a pool thread, or on the calling thread for a pool of one.
    JudgedFile Judge(const CopyStep& walked)
    {
        JudgedFile file;
        if (GivenUp()) {
            file.decision.file.cancelled = true;
            return file;
        }
        file.decision = judge_.Judge(walked);
        PlannedCopy& planned = file.decision.file;
        // A file met before is in the archive already.
        if (!planned.Writes() || walked.targetMetBefore || FileSize(file.decision.source) > kReadAheadLimit)
            return file;
        if (const int error = ReadWhole(file.decision.input.get(), FileSize(file.decision.source), file.data);
            error != 0) {
            planned.ComesTo(PlannedAction::Failed, ErrorText(error));
            file.data.clear();
        }
        file.readAhead = true;
        file.decision.input = {};
        return file;
    }

    // On the calling thread, in the walk's order.
    void HandBack(const CopyStep& walked, JudgedFile& file)
    {
        if (GivenUp() || file.decision.file.cancelled)
            return;
        try {
            if (file.decision.file.Writes() && !walked.targetMetBefore)
                Add(file, EntryName(file.decision.Step(walked)));
        } catch (...) {
            failure_ = std::current_exception();
            return;
        }
        if (Stopped())
            return;
        ++progress_.filesDone;
        ReportProgress(walked.source);
        Emit(file.decision.file);
    }

    void Add(JudgedFile& file, const std::string& name)
    {
        const int64_t time = ModificationSeconds(file.decision.source);
        if (file.readAhead) {
            writer_->BeginFile(name, file.data.size(), time);
            writer_->Write(file.data.data(), file.data.size());
            progress_.bytesDone += file.data.size();
            return;
        }
        const std::string& source = file.decision.file.source;
        uint64_t left = FileSize(file.decision.source);
        writer_->BeginFile(name, left, time);
        std::string buffer(kChunk, '\0');
        while (left > 0) {
            if (Stopped())
                return;
            size_t got = 0;
            const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
            if (const int error = ReadFromFile(file.decision.input.get(), buffer.data(), want, got); error != 0)
                throw Error("Cannot read " + source + ": " + ErrorText(error));
            // Its size is in the entry's header already.
            if (got == 0)
                throw Error("Cannot read " + source + ": it grew shorter while it was archived");
            writer_->Write(buffer.data(), got);
            left -= got;
            progress_.bytesDone += got;
            ReportProgress(source);
        }
    }

    void Emit(const PlannedCopy& file)
    {
        if (!file.targetMetBefore)
            summary_.counts.Add(file.action);
        if (file.Writes()) {
            log_("Copy " + file.source + " to " + file.target);
            return;
        }
        log_("Error in coping " + file.source + " TO " + file.target);
        if (options_.reason)
            options_.reason(file.atTarget ? file.target : file.source, file.reason);
        if (options_.notCopied)
            options_.notCopied(file);
    }

    const ComponentTree& tree_;
    const std::string& archivePath_;
    const LogSink& log_;
    const CopyOptions& options_;
    CopyJudge judge_;
    ArchiveWriter* writer_ = nullptr; // while Run runs
    std::exception_ptr failure_; // what ended the archive early, thrown on once the pool is done
    CopyProgress progress_;
    CopySummary summary_;
};

} // namespace

CopySummary ArchiveCheckedFiles(const ComponentTree& tree, const std::string& archivePath, const LogSink& log,
                                const CopyOptions& options)
{
    const std::optional<ArchiveFormat> format = ArchiveFormatOf(archivePath);
    if (!format)
        throw Error("Cannot write " + archivePath + ": the name ends in none of " + kArchiveExtensions);
    RefuseToReplaceSource(tree, archivePath);
    return CheckedFilesArchive(tree, archivePath, log, options).Run(*format);
}

std::vector<PlannedCopy> PlanArchive(const ComponentTree& tree, const std::string& archivePath,
                                     const CopyOptions& options)
{
    std::vector<PlannedCopy> plan;
    if (tree.GetFirstNode() == kNoNode)
        return plan;
    CopyJudge judge(tree, archivePath, options, CopyJudge::Mode::Archive);
    ForEachCopyStep(tree, archivePath, [&](const CopyStep& walked) {
        if (options.stop == nullptr || options.stop->load(std::memory_order_relaxed) == 0)
            plan.push_back(std::move(judge.Judge(walked).file));
    });
    return plan;
}

} // namespace tarnwick

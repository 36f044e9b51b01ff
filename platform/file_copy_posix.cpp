#include "platform/file_system.h"

#include "platform/unique_fd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace tarnwick {

namespace {

// Small enough that a cancel is seen within milliseconds, large enough to cost nothing.
constexpr off_t kChunk = off_t{8} << 20;
constexpr size_t kBufferSize = size_t{1} << 18;

enum class DataResult { Done, Changed, Failed, Cancelled };

// Why the data could not be copied: the system's code, and whether writing failed rather than reading.
struct DataFailure {
    int error = 0;
    bool atTarget = false;
};

// Errors that only writing gives, for a call that both reads and writes.
bool IsWritingError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS; }

bool Stopped(const FileCopyControl& control)
{
    return control.stop != nullptr && control.stop->load(std::memory_order_relaxed) != 0;
}

#if defined(__APPLE__)
const timespec& ModificationTime(const struct stat& info) { return info.st_mtimespec; }
const timespec& AccessTime(const struct stat& info) { return info.st_atimespec; }
#else
const timespec& ModificationTime(const struct stat& info) { return info.st_mtim; }
const timespec& AccessTime(const struct stat& info) { return info.st_atim; }
#endif

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

int64_t Nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

// Up to want bytes from offset of in to the same offset of out through a buffer: the count read, 0 at the end of in, -1
// with errno on failure, writing set when writing failed.
ssize_t CopyThroughBuffer(int in, int out, off_t offset, size_t want, bool& writing)
{
    thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    writing = false;
    const ssize_t got = ::pread(in, buffer.get(), std::min(want, kBufferSize), offset);
    if (got <= 0)
        return got;
    for (ssize_t done = 0; done < got;) {
        const ssize_t put = ::pwrite(out, buffer.get() + done, static_cast<size_t>(got - done), offset + done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            writing = true;
            return -1;
        }
        done += put;
    }
    return got;
}

// [from, to) of in to the same offsets of out, in the kernel where it can.
DataResult CopyRange(int in, int out, off_t from, off_t to, const FileCopyControl& control, bool& kernelCopy,
                     DataFailure& failure)
{
    for (off_t offset = from; offset < to;) {
        if (Stopped(control))
            return DataResult::Cancelled;
        const auto want = static_cast<size_t>(std::min(to - offset, kChunk));
        ssize_t moved = -1;
        bool writing = false;
#if defined(__linux__)
        if (kernelCopy) {
            loff_t inOffset = offset, outOffset = offset;
            moved = ::copy_file_range(in, &inOffset, out, &outOffset, want, 0);
            if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
            writing = moved < 0 && IsWritingError(errno);
        } else
#endif
        {
            kernelCopy = false;
            moved = CopyThroughBuffer(in, out, offset, want, writing);
        }
        if (moved < 0) {
            if (errno == EINTR)
                continue;
            failure = {errno, writing};
            return DataResult::Failed;
        }
        if (moved == 0)
            return DataResult::Changed; // the file ends early: cut short under us
        offset += moved;
        if (control.onBytes)
            control.onBytes(static_cast<uint64_t>(moved));
    }
    return DataResult::Done;
}

// The first size bytes of in to out. A file with fewer blocks than its size has holes; only its data is copied, so the
// holes stay holes.
DataResult CopyData(int in, int out, const struct stat& source, const FileCopyControl& control, DataFailure& failure)
{
    bool kernelCopy = true;
    const off_t size = source.st_size;
    const bool sparse = static_cast<off_t>(source.st_blocks) * 512 < size;
    if (!sparse)
        return CopyRange(in, out, 0, size, control, kernelCopy, failure);
    for (off_t position = 0; position < size;) {
        const off_t data = ::lseek(in, position, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole up to the end
        if (data < 0) {
            // A file system that cannot tell: copy the rest as it reads.
            const DataResult rest = CopyRange(in, out, position, size, control, kernelCopy, failure);
            if (rest != DataResult::Done)
                return rest;
            break;
        }
        if (data >= size)
            break;
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        hole = hole < 0 ? size : std::min(hole, size);
        const DataResult range = CopyRange(in, out, data, hole, control, kernelCopy, failure);
        if (range != DataResult::Done)
            return range;
        position = hole;
    }
    if (::ftruncate(out, size) != 0) {
        failure = {errno, true};
        return DataResult::Failed;
    }
    return DataResult::Done;
}

} // namespace

int64_t ModifiedNanoseconds(const struct stat& info) { return Nanoseconds(ModificationTime(info)); }

bool SameSizeAndTime(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && SameTime(ModificationTime(a), ModificationTime(b));
}

TargetLook LookAtTarget(int folderFd, const std::string& name, const struct stat& source, bool coarseTimes)
{
    struct stat target {};
    if (::fstatat(folderFd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? TargetLook{TargetKind::Absent} : TargetLook{TargetKind::Unknown, errno};
    if (S_ISDIR(target.st_mode))
        return {TargetKind::Folder, EISDIR};
    // A link is replaced, never written through; one that leads to the source itself is the source, met in its own
    // folder.
    if (S_ISLNK(target.st_mode) && ::fstatat(folderFd, name.c_str(), &target, 0) == 0 &&
        target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return {TargetKind::SameFile};
    if (!S_ISREG(target.st_mode))
        return {TargetKind::Differs};
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return {TargetKind::SameFile};
    const int64_t sourceTime = Nanoseconds(ModificationTime(source));
    const int64_t targetTime = Nanoseconds(ModificationTime(target));
    const bool upToDate = target.st_size == source.st_size &&
                          (coarseTimes ? StoredTimeMatches(sourceTime, targetTime) : sourceTime == targetTime);
    if (upToDate)
        return {TargetKind::Unchanged};
    return {TargetKind::Differs, 0, StoredTimeIsLater(sourceTime, targetTime, coarseTimes)};
}

bool WriteOpenedFile(int sourceFd, struct stat source, int folderFd, const std::string& name, bool replace,
                     const FileCopyControl& control, WriteFailure& problem)
{
    for (int attempt = 0;; ++attempt) {
        int error = 0;
        PendingFile pending(folderFd, source.st_mode & 0777, error);
        if (error != 0)
            return problem.Fail(ErrorText(error), true);
        DataFailure failure;
        const DataResult data = CopyData(sourceFd, pending.Fd(), source, control, failure);
        if (data == DataResult::Cancelled) {
            problem.cancelled = true;
            return false;
        }
        if (data == DataResult::Failed)
            return problem.Fail(ErrorText(failure.error), failure.atTarget);
        struct stat after {};
        if (::fstat(sourceFd, &after) != 0)
            return problem.Fail(ErrorText(errno));
        if (!S_ISREG(after.st_mode))
            return problem.Fail("not a regular file");
        if (data == DataResult::Changed || !SameSizeAndTime(after, source)) {
            if (attempt == 0) {
                source = after;
                continue;
            }
            return problem.Fail("the file changed while it was copied");
        }
        const timespec times[2] = {AccessTime(source), ModificationTime(source)};
        if (::futimens(pending.Fd(), times) != 0)
            return problem.Fail(ErrorText(errno), true);
        error = pending.Publish(name, replace);
        if (error != 0 && !replace && IsNameTaken(error))
            return problem.Fail(kNameTakenMeanwhile, true);
        if (error != 0)
            return problem.Fail(ErrorText(error), true);
        return true;
    }
}

} // namespace tarnwick

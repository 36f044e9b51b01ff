#include "platform/file_system.h"

#include "platform/windows_calls.h"

#include <algorithm>
#include <memory>

namespace tarnwick {

namespace {

// Small enough that a cancel is seen within milliseconds, large enough to cost nothing.
constexpr DWORD kBufferSize = DWORD{1} << 18;

enum class DataResult { Done, Changed, Failed, Cancelled };

// Why the data could not be copied: the system's code, and whether writing failed rather than reading.
struct DataFailure {
    int error = 0;
    bool atTarget = false;
};

bool Stopped(const FileCopyControl& control)
{
    return control.stop != nullptr && control.stop->load(std::memory_order_relaxed) != 0;
}

int LastError() { return static_cast<int>(::GetLastError()); }

// The first size bytes of in to out, from the start of both. Windows keeps no holes unless a file is marked sparse,
// which plain files are not: every byte is copied.
DataResult CopyData(HANDLE in, HANDLE out, uint64_t size, const FileCopyControl& control, DataFailure& failure)
{
    thread_local std::unique_ptr<char[]> buffer(new char[kBufferSize]);
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(in, start, nullptr, FILE_BEGIN)) {
        failure = {LastError(), false};
        return DataResult::Failed;
    }
    for (uint64_t done = 0; done < size;) {
        if (Stopped(control))
            return DataResult::Cancelled;
        const auto want = static_cast<DWORD>(std::min<uint64_t>(size - done, kBufferSize));
        DWORD got = 0;
        if (!::ReadFile(in, buffer.get(), want, &got, nullptr)) {
            failure = {LastError(), false};
            return DataResult::Failed;
        }
        if (got == 0)
            return DataResult::Changed; // the file ends early: cut short under us
        for (DWORD put = 0; put < got;) {
            DWORD wrote = 0;
            if (!::WriteFile(out, buffer.get() + put, got - put, &wrote, nullptr)) {
                failure = {LastError(), true};
                return DataResult::Failed;
            }
            put += wrote;
        }
        done += got;
        if (control.onBytes)
            control.onBytes(got);
    }
    return DataResult::Done;
}

} // namespace

bool SameSizeAndTime(const FileStatus& a, const FileStatus& b)
{
    return a.size == b.size && a.modificationTime == b.modificationTime;
}

TargetLook LookAtTarget(FolderHandle folder, const std::string& name, const FileStatus& source, bool coarseTimes)
{
    // The attributes of the name itself, a junction or a symbolic link not followed, in one call without opening
    // anything: what keeps an update run cheap.
    const std::wstring path = PathIn(folder, name);
    WIN32_FILE_ATTRIBUTE_DATA target{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &target)) {
        const int error = LastError();
        return IsNotFound(error) ? TargetLook{TargetKind::Absent} : TargetLook{TargetKind::Unknown, error};
    }
    // A link is replaced, never written through; one that leads to the source itself is the source, met in its own
    // folder.
    if ((target.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        FileStatus followed;
        const UniqueHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (file && StatusOfHandle(file.get(), followed) == 0 && IdentityOf(followed) == IdentityOf(source))
            return {TargetKind::SameFile};
        return {TargetKind::Differs};
    }
    if ((target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return {TargetKind::Folder, kErrorIsAFolder};
    FileStatus status;
    status.size = (static_cast<uint64_t>(target.nFileSizeHigh) << 32) | target.nFileSizeLow;
    status.modificationTime = FromFileTime(target.ftLastWriteTime);
    // The source itself has its own size and time, and is left alone as unchanged.
    const auto sourceTime = static_cast<int64_t>(source.modificationTime) * 100;
    const auto targetTime = static_cast<int64_t>(status.modificationTime) * 100;
    const bool upToDate = status.size == source.size &&
                          (coarseTimes ? StoredTimeMatches(sourceTime, targetTime) : sourceTime == targetTime);
    if (upToDate)
        return {TargetKind::Unchanged};
    return {TargetKind::Differs, 0, StoredTimeIsLater(sourceTime, targetTime, coarseTimes)};
}

bool WriteOpenedFile(FileHandle input, FileStatus source, FolderHandle folder, const std::string& name, bool replace,
                     const FileCopyControl& control, WriteFailure& problem)
{
    for (int attempt = 0;; ++attempt) {
        int error = 0;
        PendingFile pending(folder, 0, error);
        if (error != 0)
            return problem.Fail(ErrorText(error), true);
        DataFailure failure;
        const DataResult data = CopyData(input, pending.Fd(), source.size, control, failure);
        if (data == DataResult::Cancelled) {
            problem.cancelled = true;
            return false;
        }
        if (data == DataResult::Failed)
            return problem.Fail(ErrorText(failure.error), failure.atTarget);
        FileStatus after;
        if (const int statusError = StatusOfHandle(input, after); statusError != 0)
            return problem.Fail(ErrorText(statusError));
        if (!IsRegularFile(after))
            return problem.Fail("not a regular file");
        if (data == DataResult::Changed || !SameSizeAndTime(after, source)) {
            if (attempt == 0) {
                source = after;
                continue;
            }
            return problem.Fail("the file changed while it was copied");
        }
        const FILETIME accessed = ToFileTime(source.accessTime);
        const FILETIME modified = ToFileTime(source.modificationTime);
        if (!::SetFileTime(pending.Fd(), nullptr, &accessed, &modified))
            return problem.Fail(ErrorText(LastError()), true);
        error = pending.Publish(name, replace);
        if (error != 0 && !replace && IsNameTaken(error))
            return problem.Fail(kNameTakenMeanwhile, true);
        if (error != 0)
            return problem.Fail(ErrorText(error), true);
        return true;
    }
}

} // namespace tarnwick

#include "copy/file_copy.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/sendfile.h>
#endif
#define TARNWICK_POSIX_COPY 1
#endif

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

std::string TemporaryNameBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const fs::path path(target);
    return (path.parent_path() / ("." + path.filename().string() + ".tarnwick-" +
                                  std::to_string(counter++)))
        .string();
}

} // namespace

#ifdef TARNWICK_POSIX_COPY

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting whether the last writes made it.
    bool Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Moves every byte of in to out, in the kernel where it can.
bool CopyData(int in, int out, off_t size)
{
#if defined(__linux__)
    off_t left = size;
    bool kernelCopy = true;
    while (left > 0 && kernelCopy) {
        const ssize_t moved = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (moved > 0) {
            left -= moved;
        } else if (moved == 0) {
            break; // the file shrank under us: copy what there is
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
            kernelCopy = false;
        } else {
            return false;
        }
    }
    while (left > 0) {
        const ssize_t moved = ::sendfile(out, in, nullptr, static_cast<size_t>(left));
        if (moved > 0)
            left -= moved;
        else if (moved == 0)
            break;
        else if (errno == EINTR)
            continue;
        else if (errno == EINVAL || errno == ENOSYS)
            break; // fall back to plain reads and writes
        else
            return false;
    }
#else
    (void)size;
#endif
    // Plain reads and writes finish the job on systems without the calls above, and copy
    // anything that grew beyond the size seen at the start.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

} // namespace

FileCopyResult CopyOneFile(const std::string& source, const std::string& target)
{
    // Non-blocking, so that a named pipe given as a source cannot hang the walk.
    Fd in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (in.get() < 0)
        return errno == ENOENT ? FileCopyResult::SourceMissing : FileCopyResult::Failed;
    struct stat sourceInfo {};
    if (::fstat(in.get(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode))
        return FileCopyResult::Failed;
    ::fcntl(in.get(), F_SETFL, ::fcntl(in.get(), F_GETFL) & ~O_NONBLOCK);

    struct stat targetInfo {};
    if (::stat(target.c_str(), &targetInfo) == 0 && targetInfo.st_dev == sourceInfo.st_dev &&
        targetInfo.st_ino == sourceInfo.st_ino)
        return FileCopyResult::SameFile;

    const mode_t mode = sourceInfo.st_mode & 0777;
    // A new target is written in place: should the copy fail it is removed again, and
    // nothing that was there before is lost. O_EXCL also refuses to follow a symlink.
    std::string writtenPath = target;
    bool replacing = false;
    int outFd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (outFd < 0 && errno == EEXIST) {
        replacing = true;
        for (int attempt = 0; attempt < 100 && outFd < 0; ++attempt) {
            writtenPath = TemporaryNameBeside(target);
            outFd = ::open(writtenPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (outFd < 0 && errno != EEXIST)
                break;
        }
    }
    if (outFd < 0)
        return FileCopyResult::Failed;
    Fd out(outFd);

    bool ok = CopyData(in.get(), out.get(), sourceInfo.st_size);
    if (replacing)
        ok = ok && ::fchmod(out.get(), mode) == 0;
    ok = out.Close() && ok;
    if (ok && replacing)
        ok = ::rename(writtenPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(writtenPath.c_str());
        return FileCopyResult::Failed;
    }
    return FileCopyResult::Copied;
}

#else

FileCopyResult CopyOneFile(const std::string& source, const std::string& target)
{
    std::error_code ec;
    if (!fs::exists(source, ec))
        return FileCopyResult::SourceMissing;
    if (!fs::is_regular_file(source, ec))
        return FileCopyResult::Failed;
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec))
        return FileCopyResult::SameFile;
    const std::string temporary = TemporaryNameBeside(target);
    if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(temporary, ec);
        return FileCopyResult::Failed;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        return FileCopyResult::Failed;
    }
    return FileCopyResult::Copied;
}

#endif

} // namespace tarnwick

#include "archive/archive_writer.h"

#include "platform/utf8_text.h"
#include "reader/error.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace tarnwick {

namespace {

// Written out in pieces of this size; only the last is shorter, as nothing pads an archive that is compressed.
constexpr int kBlockSize = 64 * 1024;

// Level 6: what tar -czf and zip use unless told otherwise, so that archives compare with theirs.
const char* FormatOptions(ArchiveFormat format)
{
    switch (format) {
    case ArchiveFormat::Zip:
        // Names flagged as UTF-8, so that every unzip reads them so.
        return "zip:compression=deflate,zip:compression-level=6,hdrcharset=UTF-8";
    case ArchiveFormat::TarGz:
        // No time in gzip's header: it would differ from run to run.
        return "gzip:compression-level=6,gzip:!timestamp";
    case ArchiveFormat::TarXz:
        return "";
    }
    return "";
}

struct EntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

} // namespace

// libarchive's way out: through the file the writer was given, never by a name.
struct ArchiveOutput {
    // A failed write is noted and told at the next step, not to libarchive: once it has failed, libarchive frees its
    // compressor without ending it, and leaks it.
    static la_ssize_t Write(archive*, void* self, const void* buffer, size_t length)
    {
        static_cast<ArchiveWriter*>(self)->Output(buffer, length);
        return static_cast<la_ssize_t>(length);
    }
};

ArchiveWriter::ArchiveWriter(ArchiveFormat format, FileHandle output, std::string archiveName)
    : archive_(archive_write_new()), output_(output), archiveName_(std::move(archiveName))
{
    if (archive_ == nullptr)
        throw std::bad_alloc();
    // The locale's code page is taken once, as a format is set up.
    const Utf8TextOnThisThread utf8;
    try {
        if (format == ArchiveFormat::Zip) {
            Check(archive_write_set_format_zip(archive_));
        } else {
#if defined(_WIN32)
            // libarchive's pax writer there takes names through the ANSI code page, and writes none beyond it; its GNU
            // tar writer stores them as UTF-8.
            Check(archive_write_set_format_gnutar(archive_));
            Check(archive_write_set_options(archive_, "hdrcharset=UTF-8"));
#else
            // pax only where ustar cannot say it (a long name, one beyond ASCII), as tar itself writes.
            Check(archive_write_set_format_pax_restricted(archive_));
#endif
            Check(format == ArchiveFormat::TarGz ? archive_write_add_filter_gzip(archive_)
                                                 : archive_write_add_filter_xz(archive_));
        }
        if (const char* options = FormatOptions(format); *options != '\0')
            Check(archive_write_set_options(archive_, options));
        Check(archive_write_set_bytes_per_block(archive_, kBlockSize));
        Check(archive_write_set_bytes_in_last_block(archive_, 1));
        Check(archive_write_open(archive_, this, nullptr, &ArchiveOutput::Write, nullptr));
    } catch (...) {
        abandoned_ = true;
        archive_write_free(archive_);
        throw;
    }
}

ArchiveWriter::~ArchiveWriter()
{
    // An archive not finished is abandoned: libarchive closes it, so that it ends its compressor, but nothing more goes
    // out.
    if (!finished_)
        abandoned_ = true;
    archive_write_free(archive_);
}

int ArchiveWriter::Output(const void* buffer, size_t length)
{
    if (abandoned_ || writeError_ != 0)
        return writeError_;
    writeError_ = WriteToFile(output_, buffer, length);
    return writeError_;
}

void ArchiveWriter::Fail()
{
    const char* text = archive_error_string(archive_);
    const std::string reason = writeError_ != 0 ? ErrorText(writeError_) : text != nullptr ? text : "unknown error";
    abandoned_ = true;
    throw Error("Cannot write " + archiveName_ + ": " + reason);
}

// A warning (a name that has no form in the locale's code page, where UTF-8 carries it anyway) is no failure.
void ArchiveWriter::Check(int status)
{
    if (status < ARCHIVE_WARN || writeError_ != 0)
        Fail();
}

void ArchiveWriter::BeginFile(const std::string& name, uint64_t size, int64_t modificationSeconds)
{
    const std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    if (!entry)
        throw std::bad_alloc();
    // libarchive converts a name through the locale for a tar's pax header; so a UTF-8 name passes as it is.
    const Utf8TextOnThisThread utf8;
#if defined(_WIN32)
    // There, a name given as UTF-8 alone is lost (or worse) on its way through the ANSI code page; UTF-16 is not.
    archive_entry_copy_pathname_w(entry.get(), WideText(name).c_str());
#else
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
#endif
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    archive_entry_set_mtime(entry.get(), static_cast<time_t>(modificationSeconds), 0);
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    Check(archive_write_header(archive_, entry.get()));
}

void ArchiveWriter::Write(const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const la_ssize_t wrote = archive_write_data(archive_, next, size);
        if (wrote <= 0 || writeError_ != 0)
            Fail();
        next += wrote;
        size -= static_cast<size_t>(wrote);
    }
}

void ArchiveWriter::Finish()
{
    Check(archive_write_close(archive_));
    finished_ = true;
}

} // namespace tarnwick

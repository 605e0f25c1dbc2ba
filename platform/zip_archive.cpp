/*
 * Opens a zip archive held whole in memory through libzip and reads its entries by name or by
 * index. Every open path leads into open(), which keeps the bytes in Impl::data and builds a
 * read-only, consistency-checked libzip archive over that buffer, so the buffer must live as long
 * as the archive. Queries on a closed archive return 0, an empty name, -1 or an error text without
 * calling libzip. Reading goes read(), then readIndex(), then readIndexOrThrow(); readIndex turns
 * a failed allocation into an error and a note on the run.
 */
#include "platform/zip_archive.h"

#include "platform/bounded_file.h"
#include "platform/run_context.h"

#include <zip.h>


#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace platform {

// data is the buffer libzip reads from; archive stays null until zip_open_from_source succeeds.
struct ZipArchive::Impl {
    QByteArray data;
    zip_t* archive = nullptr;
    // The destructor body runs before data is destroyed, so libzip lets go of the archive while
    // its buffer still exists.
    ~Impl()
    {
        if (archive)
            zip_discard(archive);
    }
};

namespace {

// Callers may pass a null error pointer; the text is then dropped.
void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString ZipErrorText(zip_error_t* err)
{
    return QString::fromUtf8(zip_error_strerror(err));
}

} // namespace

ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

ZipArchive ZipArchive::openFile(const QString& path, QString* error, qint64 maxBytes)
{
    QByteArray bytes;
    // ReadRegularFile applies the regular-file and maxBytes rules and gets the error pointer; on
    // failure the default-constructed, closed archive is returned.
    if (!ReadRegularFile(path, maxBytes, bytes, error))
        return {};
    return openBytes(bytes, error);
}

ZipArchive ZipArchive::openBytes(const QByteArray& bytes, QString* error)
{
    return open(bytes, true, error);
}

// copy is false, so no deep copy is made and the caller's data must outlive the archive.
ZipArchive ZipArchive::openBuiltIn(const QByteArray& bytes, QString* error)
{
    return open(bytes, false, error);
}

ZipArchive ZipArchive::open(const QByteArray& bytes, bool copy, QString* error)
{
    ZipArchive result;
    // libzip takes an empty source for a new, empty archive.
    if (bytes.isEmpty()) {
        SetError(error, QStringLiteral("not a valid zip archive: the data is empty"));
        return result;
    }
    auto impl = std::make_unique<Impl>();
    impl->data = bytes;
    // detach forces a private copy now, so a later write through another handle sharing the data
    // cannot change the bytes libzip reads.
    if (copy)
        impl->data.detach();
    zip_error_t err;
    zip_error_init(&err);
    // Flag 0 tells libzip not to free the buffer, since Impl::data owns it.
    zip_source_t* src = zip_source_buffer_create(impl->data.constData(), static_cast<zip_uint64_t>(impl->data.size()), 0, &err);
    if (!src) {
        SetError(error, ZipErrorText(&err));
        zip_error_fini(&err);
        return result;
    }
    // ZIP_CHECKCONS has libzip check the directory's consistency on open, so a malformed archive
    // fails here and not on a later read.
    impl->archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!impl->archive) {
        // A source whose open failed still belongs to the caller and must be freed here; on
        // success the archive owns it.
        zip_source_free(src);
        SetError(error, QStringLiteral("not a valid zip archive: %1").arg(ZipErrorText(&err)));
        zip_error_fini(&err);
        return result;
    }
    zip_error_fini(&err);
    // result gets its Impl only here, so every early return above yields a closed archive.
    result.d_ = std::move(impl);
    return result;
}

bool ZipArchive::isOpen() const
{
    return d_ && d_->archive;
}

int ZipArchive::count() const
{
    if (!isOpen())
        return 0;
    const zip_int64_t n = zip_get_num_entries(d_->archive, 0);
    // A negative count, libzip's error value, reads as an empty archive.
    return n < 0 ? 0 : static_cast<int>(n);
}

QString ZipArchive::nameAt(int index) const
{
    if (!isOpen() || index < 0)
        return {};
    const char* name = zip_get_name(d_->archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

QStringList ZipArchive::names() const
{
    QStringList out;
    const int n = count();
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out << nameAt(i);
    return out;
}

qint64 ZipArchive::entrySize(const QString& name) const
{
    if (!isOpen())
        return -1;
    const zip_int64_t index = zip_name_locate(d_->archive, name.toUtf8().constData(), 0);
    // Indexes beyond int range are refused, because entrySizeAt takes an int.
    return index < 0 || index > INT32_MAX ? -1 : entrySizeAt(static_cast<int>(index));
}

qint64 ZipArchive::entrySizeAt(int index) const
{
    if (!isOpen() || index < 0 || index >= count())
        return -1;
    zip_stat_t st;
    zip_stat_init(&st);
    // A size that libzip does not report, or one above qint64's range, gives -1, the "unknown"
    // value.
    if (zip_stat_index(d_->archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > static_cast<zip_uint64_t>(INT64_MAX))
        return -1;
    return static_cast<qint64>(st.size);
}

QByteArray ZipArchive::read(const QString& name, QString* error, qint64 limit) const
{
    if (!isOpen()) {
        SetError(error, QStringLiteral("archive is not open"));
        return {};
    }
    const zip_int64_t index = zip_name_locate(d_->archive, name.toUtf8().constData(), 0);
    if (index < 0) {
        SetError(error, QStringLiteral("no entry named %1").arg(name));
        return {};
    }
    return readIndex(static_cast<int>(index), error, limit);
}

QByteArray ZipArchive::readIndex(int index, QString* error, qint64 limit) const
{
    // Only bad_alloc is caught; the read below can allocate up to the entry's declared size.
    try {
        return readIndexOrThrow(index, error, limit);
    } catch (const std::bad_alloc&) {
        NoteOutOfMemory();
        SetError(error, QStringLiteral("not enough memory to read the entry"));
        return {};
    }
}

QByteArray ZipArchive::readIndexOrThrow(int index, QString* error, qint64 limit) const
{
    if (!isOpen() || index < 0 || index >= count()) {
        SetError(error, QStringLiteral("no such entry"));
        return {};
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(d_->archive, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        SetError(error, QStringLiteral("cannot read entry information"));
        return {};
    }
    // Two caps apply: the caller's limit and INT32_MAX. A size above INT64_MAX turns negative in
    // the first test but is still caught by the second. With the default 512 MiB limit, a 600 MiB
    // entry is refused.
    if (static_cast<qint64>(st.size) > limit || st.size > static_cast<zip_uint64_t>(INT32_MAX)) {
        SetError(error, QStringLiteral("entry is too large (%1 bytes)").arg(static_cast<qulonglong>(st.size)));
        return {};
    }
    zip_file_t* file = zip_fopen_index(d_->archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        SetError(error, QStringLiteral("cannot open entry: %1").arg(QString::fromUtf8(zip_strerror(d_->archive))));
        return {};
    }
    // Closed however this ends, a failed allocation included.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> close(file, zip_fclose);
    // The buffer grows with the data actually read, so a forged size in the
    // directory cannot make us allocate up to the limit for nothing.
    constexpr zip_int64_t kChunk = 4 << 20;
    const auto size = static_cast<zip_int64_t>(st.size);
    QByteArray out;
    out.reserve(static_cast<qsizetype>(std::min(size, kChunk)));
    zip_int64_t total = 0;
    bool failed = false;
    // For a 10 MiB entry, the loop asks for 4, 4 and then 2 MiB, resizing before each read. A read
    // of 0 bytes before the size is reached ends the loop short, and the check below reports that
    // as corrupt.
    while (total < size) {
        const zip_int64_t want = std::min(kChunk, size - total);
        out.resize(static_cast<qsizetype>(total + want));
        const zip_int64_t n = zip_fread(file, out.data() + total, static_cast<zip_uint64_t>(want));
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        total += n;
    }
    // Trims the unfilled tail of the last resize when a read came short.
    out.resize(static_cast<qsizetype>(total));
    // One more read detects data beyond the declared size and checks the CRC.
    char probe = 0;
    // The probe runs only after the full declared size was read, so an entry of the right length
    // gets its final check.
    if (!failed && total == static_cast<zip_int64_t>(st.size) && zip_fread(file, &probe, 1) != 0)
        failed = true;
    // The text is taken while the file is still open; the guard closes it on return.
    const QString fileError = QString::fromUtf8(zip_error_strerror(zip_file_get_error(file)));
    // Any mismatch gives an empty result, never a partial entry.
    if (failed || total != static_cast<zip_int64_t>(st.size)) {
        SetError(error, QStringLiteral("corrupt entry: %1").arg(fileError));
        return {};
    }
    out.squeeze(); // drop the spare capacity left by growing
    return out;
}

} // namespace platform

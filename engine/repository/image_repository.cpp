/*
 * Decodes the program's built-in pictures from two embedded zip archives into the ImageRepository
 * singleton, and builds a brush sheet from user files. Either everything is decoded at once, on
 * the thread pool, by DecodeBuiltInImages and then stored by install (through create, or
 * createInBackground on a helper thread with install posted through the UI bridge), or
 * createOnDemand empties the fields and marks them pending so that sharedImage, listImage and
 * ensureLists decode each on first use. DecodeMutex serialises that decoding and guards the
 * pending state, RepositoryMutex guards the image fields, and where both are held DecodeMutex is
 * taken first. Pictures lost for want of memory are collected by name and logged at install.
 */
#include "engine/repository/image_repository.h"

#include "engine/repository/brush_sheet.h"
#include "gfx/codec.h"
#include "platform/bounded_file.h"
#include "platform/embedded.h"
#include "platform/run_context.h"
#include "platform/thread_pool.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"
#include "platform/zip_archive.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace pq {

namespace {

// Guards the image fields that workers read in place.
std::mutex& RepositoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Serialises on-demand decoding, so that each picture is decoded once.
std::mutex& DecodeMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Counts members handed to the decoder by both the bulk and the on-demand paths, whether or not
// decoding succeeds; decodedCount reports it.
std::atomic<int> gDecoded{0};

constexpr const char* kImagesResource = "PASTELLOQUIN_IMAGES";
constexpr const char* kFormResource = "PASTELLOQUIN_FORM_IMAGES";

// The archive's pictures, in the order start-up reads them.
const QStringList& ArchiveImageNames()
{
    // Order matters: the bulk read stops at the first missing member and installArchive at the
    // first missing or null picture, so a gap leaves every later name unloaded.
    static const QStringList kNames = {QStringLiteral("DefaultImage"), QStringLiteral("WatercolorTexture"),
                                      QStringLiteral("PencilTexture"), QStringLiteral("OldFilmTexture"),
                                      QStringLiteral("VCLwatercolortexture")};
    return kNames;
}

const QStringList& FormImageNames()
{
    // The nine frames follow the brush sheets as "Frame_1" to "Frame_9", the prefix installForm
    // matches them by.
    static const QStringList kNames = [] {
        QStringList n = {QStringLiteral("DefaultBrushes"), QStringLiteral("PastelBrushes"),
                         QStringLiteral("WatercolorBrushes"), QStringLiteral("TemplateMatchingBrushes"),
                         QStringLiteral("PaintBrushSim"), QStringLiteral("PaintBrushSim2"),
                         QStringLiteral("PaintBrushSim3")};
        for (const QString& frame : BuiltInFrameNames())
            n << QStringLiteral("Frame_") + frame;
        return n;
    }();
    return kNames;
}

// Yields nullptr for any name outside ArchiveImageNames; all five of those are mapped, so
// installArchive never gets null.
gfx::Image ImageRepository::*ArchiveField(const QString& name)
{
    if (name == QLatin1String("DefaultImage"))
        return &ImageRepository::defaultImage;
    if (name == QLatin1String("WatercolorTexture"))
        return &ImageRepository::watercolorTexture;
    if (name == QLatin1String("PencilTexture"))
        return &ImageRepository::pencilTexture;
    if (name == QLatin1String("OldFilmTexture"))
        return &ImageRepository::oldFilmTexture;
    if (name == QLatin1String("VCLwatercolortexture"))
        return &ImageRepository::vcLwatercolortexture;
    return nullptr;
}

// Runs `step` in a run of its own; true when memory ran short in it (an
// allocation failure noted by the lower layers, or std::bad_alloc).
template <typename Step>
bool ShortOfMemory(Step&& step)
{
    // An allocation failure the lower layers note in the run context scoped here counts like a
    // thrown std::bad_alloc; any other exception passes through to the caller.
    platform::RunContext run;
    platform::ScopedRunContext scope(&run);
    try {
        step();
    } catch (const std::bad_alloc&) {
        return true;
    }
    return run.outOfMemory.load();
}

// Reads the named members of an archive in order and decodes them on the
// thread pool. Reading stops at the first member that is missing when
// `stopAtMissing` is set; missing or undecodable members give null images.
// Members that could not be read or decoded for want of memory are named
// in `shortOfMemory`.
std::vector<std::pair<QString, gfx::Image>> DecodeMembers(const platform::ZipArchive& zip, const QStringList& names,
                                                          const QString& extension, bool stopAtMissing,
                                                          QStringList& shortOfMemory)
{
    // out, bytes and failed run in step, one slot per name read, so a task uses its index in all
    // three.
    std::vector<std::pair<QString, gfx::Image>> out;
    std::vector<QByteArray> bytes;
    std::vector<char> failed;
    for (const QString& name : names) {
        QByteArray data;
        // Each read runs in its own context, so a shortage is pinned on this member alone; a
        // missing member reads as empty.
        const bool tooLittle = ShortOfMemory([&] { data = zip.read(name + extension); });
        const bool missing = data.isEmpty();
        out.emplace_back(name, gfx::Image());
        bytes.push_back(std::move(data));
        failed.push_back(tooLittle);
        // The missing member already has its slot with a null image, so out ends with it and may
        // be shorter than names.
        if (missing && stopAtMissing)
            break;
    }
    // Each task touches only slot i of the three vectors; gDecoded is atomic because every task
    // shares it.
    platform::ParallelFor(0, int(bytes.size()), [&](int i) {
        QByteArray& data = bytes[size_t(i)];
        if (!data.isEmpty() && ShortOfMemory([&] { out[size_t(i)].second = gfx::DecodeData(data); }))
            failed[size_t(i)] = true;
        if (!data.isEmpty())
            gDecoded.fetch_add(1);
        data = QByteArray(); // the compressed bytes go as soon as they are decoded
    });
    // Names are gathered after the parallel loop, so shortOfMemory is appended to from this thread
    // only, in the order of names.
    for (size_t i = 0; i < out.size(); ++i)
        if (failed[i])
            shortOfMemory << out[i].first;
    return out;
}

// Decodes one user brush, refusing pictures above the pixel limits before
// any pixel is decoded. Null when the bytes are no loadable picture.
gfx::Image DecodeBrush(const QByteArray& bytes)
{
    // QBuffer needs a non-const array, hence the copy; only the header is read through it.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    // The size comes from the header without decoding pixels; it is invalid when the format is
    // unknown or the header unreadable, and such bytes are refused.
    const QSize size = reader.size();
    // The product is taken in 64 bits so two large sides cannot overflow int; 3000 by 3000 gives
    // 9,000,000, tested against kMaxBrushPixels.
    if (!size.isValid() || size.width() > kMaxBrushSide || size.height() > kMaxBrushSide ||
        qint64(size.width()) * size.height() > kMaxBrushPixels)
        return {};
    return gfx::DecodeData(bytes);
}

QString TooLargeMessage(const QString& what, qint64 limit)
{
    // The limit is shown in whole MiB, rounded down: 52,428,800 bytes prints as 50 MB.
    return QStringLiteral("%1 is larger than %2 MB and was not loaded.").arg(what).arg(limit / (1024 * 1024));
}

QString TooManyMessage()
{
    return QStringLiteral("Too many brushes: a brush sheet holds at most %1.").arg(kMaxBrushes);
}

} // namespace

const QStringList& BuiltInFrameNames()
{
    static const QStringList kNames = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                      QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                      QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")};
    return kNames;
}

const QStringList& BuiltInTextureNames()
{
    static const QStringList kNames = {QStringLiteral("Canvas"),     QStringLiteral("Paper"),
                                      QStringLiteral("Impasto"),    QStringLiteral("watercolor"),
                                      QStringLiteral("cardboard"),  QStringLiteral("fabric")};
    return kNames;
}

namespace {

// A missing resource or an archive that does not open leaves that half empty; archiveFound records
// only whether the images archive opened, which installArchive checks first.
BuiltInImages DecodeBuiltInImagesOrThrow()
{
    BuiltInImages result;
    const QByteArray images = platform::EmbeddedResource(QString::fromLatin1(kImagesResource));
    if (!images.isEmpty()) {
        const platform::ZipArchive zip = platform::ZipArchive::openBuiltIn(images);
        if (zip.isOpen()) {
            result.archiveFound = true;
            // The five field pictures come first, then the "TL_" list textures, all .jpg, read in
            // order until the first missing member.
            QStringList names = ArchiveImageNames();
            for (const QString& texture : BuiltInTextureNames())
                names << QStringLiteral("TL_") + texture;
            result.archive = DecodeMembers(zip, names, QStringLiteral(".jpg"), true, result.shortOfMemory);
        }
    }
    const QByteArray form = platform::EmbeddedResource(QString::fromLatin1(kFormResource));
    if (!form.isEmpty()) {
        const platform::ZipArchive zip = platform::ZipArchive::openBuiltIn(form);
        // Form pictures are all tried with no stop at a gap, so one missing sheet or frame does
        // not hide the others.
        if (zip.isOpen())
            result.form = DecodeMembers(zip, FormImageNames(), QStringLiteral(".png"), false, result.shortOfMemory);
    }
    return result;
}

// The archive member each image field is decoded from on demand: the
// resource, the member and its extension.
struct FieldSource {
    gfx::Image ImageRepository::*field;
    const char* resource;
    const char* member;
};

// Every field createOnDemand empties and decodePending fills; selectedFrame comes from Frame_2 as
// in installForm, and brushes is not listed, so it keeps its value.
const std::vector<FieldSource>& FieldSources()
{
    static const std::vector<FieldSource> kSources = {
        {&ImageRepository::defaultImage, kImagesResource, "DefaultImage.jpg"},
        {&ImageRepository::watercolorTexture, kImagesResource, "WatercolorTexture.jpg"},
        {&ImageRepository::pencilTexture, kImagesResource, "PencilTexture.jpg"},
        {&ImageRepository::oldFilmTexture, kImagesResource, "OldFilmTexture.jpg"},
        {&ImageRepository::vcLwatercolortexture, kImagesResource, "VCLwatercolortexture.jpg"},
        {&ImageRepository::defaultBrushes, kFormResource, "DefaultBrushes.png"},
        {&ImageRepository::pastelBrushes, kFormResource, "PastelBrushes.png"},
        {&ImageRepository::watercolorBrushes, kFormResource, "WatercolorBrushes.png"},
        {&ImageRepository::templateMatchingBrushes, kFormResource, "TemplateMatchingBrushes.png"},
        {&ImageRepository::paintBrushSim, kFormResource, "PaintBrushSim.png"},
        {&ImageRepository::paintBrushSim2, kFormResource, "PaintBrushSim2.png"},
        {&ImageRepository::paintBrushSim3, kFormResource, "PaintBrushSim3.png"},
        {&ImageRepository::selectedFrame, kFormResource, "Frame_2.png"},
    };
    return kSources;
}

// One member of an embedded archive, decoded; null when it is missing,
// does not decode or memory runs short.
gfx::Image DecodeMember(const char* resource, const QString& member)
{
    // Each call opens the embedded archive anew; a shortage of memory is not reported, the picture
    // just stays null.
    gfx::Image image;
    ShortOfMemory([&] {
        const platform::ZipArchive zip =
            platform::ZipArchive::openBuiltIn(platform::EmbeddedResource(QString::fromLatin1(resource)));
        if (!zip.isOpen())
            return;
        const QByteArray bytes = zip.read(member);
        if (bytes.isEmpty())
            return;
        // Counted before decoding, so a member that fails to decode still counts.
        gDecoded.fetch_add(1);
        image = gfx::DecodeData(bytes);
    });
    return image;
}

} // namespace

// Shortages within a member's read or decode are already collected by DecodeMembers; this catches
// a std::bad_alloc raised outside them, as while building the name lists.
BuiltInImages DecodeBuiltInImages()
{
    try {
        return DecodeBuiltInImagesOrThrow();
    } catch (const std::bad_alloc&) {
        // Not even the lists could be made: start with none of them.
        BuiltInImages none;
        none.shortOfMemory << QStringLiteral("all built-in pictures");
        return none;
    }
}

namespace {

// createInBackground's thread, joined at the latest when the program ends.
struct Loader {
    std::thread thread;
    // A std::thread destroyed while joinable ends the program, hence the join here at static
    // destruction.
    ~Loader() { join(); }
    void join()
    {
        if (thread.joinable())
            thread.join();
    }
};

Loader& BackgroundLoader()
{
    static Loader loader;
    return loader;
}

} // namespace

// The lists start with every built-in name and a null picture; install or on-demand decoding fills
// them.
ImageRepository::ImageRepository()
{
    for (const QString& name : BuiltInFrameNames())
        frameList.push_back({name, {}});
    for (const QString& name : BuiltInTextureNames())
        textureList.push_back({name, {}});
}

ImageRepository& Repository()
{
    static ImageRepository instance;
    return instance;
}

gfx::Image ImageRepository::sharedImage(gfx::Image ImageRepository::*field)
{
    // decodePending releases DecodeMutex before RepositoryMutex is taken here, so the copy is made
    // under the repository lock alone.
    decodePending(field);
    std::lock_guard<std::mutex> lock(RepositoryMutex());
    return this->*field;
}

int ImageRepository::decodedCount()
{
    return gDecoded.load();
}

void ImageRepository::createOnDemand()
{
    // DecodeMutex before RepositoryMutex, the order listImage uses too, so the two cannot deadlock
    // against each other.
    std::lock_guard<std::mutex> decode(DecodeMutex());
    std::lock_guard<std::mutex> lock(RepositoryMutex());
    pending_.clear();
    for (const FieldSource& source : FieldSources()) {
        this->*source.field = {};
        pending_.push_back(source.field);
    }
    for (NamedImage& item : frameList)
        item.image = {};
    for (NamedImage& item : textureList)
        item.image = {};
    // loaded_ is set at once, with every picture still to be decoded on first use.
    listsPending_ = true;
    loaded_ = true;
}

void ImageRepository::decodePending(gfx::Image ImageRepository::*field)
{
    std::lock_guard<std::mutex> decode(DecodeMutex());
    // A field not pending (already decoded, never scheduled, or pending cleared by install) is
    // left as it stands.
    const auto at = std::find(pending_.begin(), pending_.end(), field);
    if (at == pending_.end())
        return;
    // Removed before decoding, so a picture that fails to decode is not tried again and stays
    // null.
    pending_.erase(at);
    for (const FieldSource& source : FieldSources())
        if (source.field == field)
            setImage(field, DecodeMember(source.resource, QString::fromLatin1(source.member)));
}

void ImageRepository::ensureLists()
{
    // The flag is cleared first; from then on listImage returns stored pictures, null ones
    // included, without decoding.
    std::lock_guard<std::mutex> decode(DecodeMutex());
    if (!listsPending_)
        return;
    listsPending_ = false;
    for (NamedImage& item : frameList)
        if (item.image.isNull())
            item.image = DecodeMember(kFormResource, QStringLiteral("Frame_") + item.name + QStringLiteral(".png"));
    for (NamedImage& item : textureList)
        if (item.image.isNull())
            item.image = DecodeMember(kImagesResource, QStringLiteral("TL_") + item.name + QStringLiteral(".jpg"));
}

bool ImageRepository::listsPending() const
{
    std::lock_guard<std::mutex> decode(DecodeMutex());
    return listsPending_;
}

gfx::Image ImageRepository::listImage(std::vector<NamedImage> ImageRepository::*list, size_t index)
{
    // Picks the member prefix and resource for the decoding below.
    const bool frames = list == &ImageRepository::frameList;
    std::lock_guard<std::mutex> decode(DecodeMutex());
    QString name;
    {
        std::lock_guard<std::mutex> lock(RepositoryMutex());
        const std::vector<NamedImage>& items = this->*list;
        if (index >= items.size())
            return {};
        // A stored picture is returned when the lists are not pending or it is already decoded; a
        // null entry while pending is decoded below, and a null result is tried again on the next
        // call.
        if (!listsPending_ || !items[index].image.isNull())
            return items[index].image;
        name = items[index].name;
    }
    // Only DecodeMutex is held here, so work that takes RepositoryMutex alone, such as setImage or
    // the copy in sharedImage, is not held up by the decoding.
    const gfx::Image image =
        frames ? DecodeMember(kFormResource, QStringLiteral("Frame_") + name + QStringLiteral(".png"))
               : DecodeMember(kImagesResource, QStringLiteral("TL_") + name + QStringLiteral(".jpg"));
    std::lock_guard<std::mutex> lock(RepositoryMutex());
    (this->*list)[index].image = image;
    return image;
}

gfx::Image ImageRepository::frameImage(size_t index)
{
    return listImage(&ImageRepository::frameList, index);
}

gfx::Image ImageRepository::textureImage(size_t index)
{
    return listImage(&ImageRepository::textureList, index);
}

void ImageRepository::setImage(gfx::Image ImageRepository::*field, const gfx::Image& image)
{
    std::lock_guard<std::mutex> lock(RepositoryMutex());
    this->*field = image;
}

bool ImageRepository::loaded() const
{
    std::lock_guard<std::mutex> lock(RepositoryMutex());
    return loaded_;
}

void ImageRepository::create()
{
    install(DecodeBuiltInImages());
}

void ImageRepository::createInBackground(platform::UiBridge& bridge, std::function<void()> done)
{
    // bridge is captured by reference and must outlive the loader thread; done is moved in and
    // handed on with the images to the posted install.
    const auto load = [this, &bridge, done = std::move(done)] {
        try {
            // The images sit behind a shared pointer, so copying the posted closure does not copy
            // them.
            auto images = std::make_shared<BuiltInImages>(DecodeBuiltInImages());
            bridge.post([this, images, done] {
                install(*images);
                if (done)
                    done();
            });
        } catch (const std::bad_alloc&) {
            // Nothing is posted on this path, so install does not run and done is never called.
            platform::LogError("built-in pictures", "not enough memory; starting without them");
        }
    };
    // The earlier loader is joined first, as assigning to a std::thread that is still joinable
    // would end the program.
    waitForBackground();
    try {
        // When no thread can be started, load runs on the caller and still hands its result
        // through bridge.post.
        BackgroundLoader().thread = platform::StartHelperThread(load);
    } catch (const std::system_error&) {
        // No thread to spare: decoded here, handed over the same way.
        load();
    }
}

void ImageRepository::waitForBackground()
{
    BackgroundLoader().join();
}

void ImageRepository::install(const BuiltInImages& images)
{
    // Every picture lost for want of memory is named, comma-separated, in one log line.
    if (!images.shortOfMemory.isEmpty()) {
        const QByteArray missing =
            (QStringLiteral("not enough memory; starting without ") + images.shortOfMemory.join(QStringLiteral(", ")))
                .toLocal8Bit();
        platform::LogError("built-in pictures", missing.constData());
    }
    {
        // Clearing the pending state first stops on-demand decoding from later replacing what is
        // stored below.
        std::lock_guard<std::mutex> decode(DecodeMutex());
        pending_.clear();
        listsPending_ = false;
    }
    installForm(images);
    installArchive(images);
    std::lock_guard<std::mutex> lock(RepositoryMutex());
    loaded_ = true;
}

void ImageRepository::installForm(const BuiltInImages& images)
{
    for (const auto& [name, image] : images.form) {
        if (image.isNull())
            continue;
        if (name == QLatin1String("DefaultBrushes")) {
            // The default sheet also becomes the current brushes, replacing any user sheet.
            defaultBrushes = image;
            brushes = image;
        } else if (name == QLatin1String("PastelBrushes")) {
            pastelBrushes = image;
        } else if (name == QLatin1String("WatercolorBrushes")) {
            watercolorBrushes = image;
        } else if (name == QLatin1String("TemplateMatchingBrushes")) {
            templateMatchingBrushes = image;
        } else if (name == QLatin1String("PaintBrushSim")) {
            paintBrushSim = image;
        } else if (name == QLatin1String("PaintBrushSim2")) {
            paintBrushSim2 = image;
        } else if (name == QLatin1String("PaintBrushSim3")) {
            paintBrushSim3 = image;
        } else if (name.startsWith(QLatin1String("Frame_"))) {
            // The text after "Frame_" (six characters) names the frame; "Frame_2" also sets
            // selectedFrame.
            const QString frame = name.mid(6);
            for (NamedImage& item : frameList)
                if (item.name == frame)
                    item.image = image;
            if (frame == QLatin1String("2"))
                selectedFrame = image;
        }
    }
}

void ImageRepository::installArchive(const BuiltInImages& images)
{
    // In order, and the first missing or undecodable member ends the
    // loading quietly.
    if (!images.archiveFound)
        return;
    // Linear search by member name; null for a member never read, as after a gap.
    auto find = [&](const QString& name) -> const gfx::Image* {
        for (const auto& [member, image] : images.archive)
            if (member == name)
                return &image;
        return nullptr;
    };
    for (const QString& name : ArchiveImageNames()) {
        const gfx::Image* image = find(name);
        // The first missing or null picture returns at once: later fields keep their earlier
        // values and no list texture is stored.
        if (!image || image->isNull())
            return;
        setImage(ArchiveField(name), *image);
    }
    for (NamedImage& item : textureList) {
        const gfx::Image* image = find(QStringLiteral("TL_") + item.name);
        if (!image || image->isNull())
            return;
        // List textures are stored only after all five field pictures were found.
        item.image = *image;
    }
}

int ImageRepository::loadBrushesToRepository(const QStringList& fileNames, QString* error)
{
    // Files, archives and members that cannot be read are skipped; the
    // first reason is kept for the caller.
    QString reason;
    auto skip = [&](const QString& message) {
        if (reason.isEmpty())
            reason = message;
    };
    // Every return passes through here, so *error, when given, is always written, empty when
    // nothing was skipped.
    auto finish = [&](int count) {
        if (error)
            *error = reason;
        return count;
    };
    if (fileNames.isEmpty())
        return finish(0);

    // Each brush goes straight into a cell of its own, so that no more than
    // one full-size picture is held at a time.
    std::vector<gfx::Image> cells;
    // False only when a decodable brush arrives with kMaxBrushes cells already held; an
    // undecodable one is skipped before the limit is checked, and one BrushCell returns null for
    // is dropped.
    auto add = [&](const QByteArray& bytes) -> bool {
        const gfx::Image brush = DecodeBrush(bytes);
        if (brush.isNull())
            return true; // skipped silently
        if (int(cells.size()) >= kMaxBrushes)
            return false;
        gfx::Image cell = BrushCell(brush);
        if (!cell.isNull())
            cells.push_back(std::move(cell));
        return true;
    };

    for (const QString& name : fileNames) {
        // Suffixes other than zip and png, compared in lower case, are ignored without a reason.
        const QString ext = QFileInfo(name).suffix().toLower();
        if (ext == QLatin1String("zip")) {
            const qint64 size = QFileInfo(name).size();
            // The size on disk is checked before opening, and openFile gets the same limit.
            if (size > kMaxBrushArchiveBytes) {
                skip(TooLargeMessage(QStringLiteral("The brush archive \"%1\"").arg(name), kMaxBrushArchiveBytes));
                continue;
            }
            QString zipError;
            const platform::ZipArchive zip = platform::ZipArchive::openFile(name, &zipError, kMaxBrushArchiveBytes);
            if (!zip.isOpen()) {
                skip(QStringLiteral("Cannot open the brush archive \"%1\": %2").arg(name, zipError));
                continue;
            }
            const QStringList members = zip.names();
            for (int i = 0; i < members.size(); ++i) {
                // Only .png members are taken; a name ending in "/" is a directory entry.
                if (QFileInfo(members[i]).suffix().toLower() != QLatin1String("png") || members[i].endsWith(QLatin1Char('/')))
                    continue;
                const qint64 memberSize = zip.entrySize(members[i]);
                // The declared size is checked before reading, and readIndex is capped at the same
                // limit.
                if (memberSize > kMaxBrushFileBytes) {
                    skip(TooLargeMessage(QStringLiteral("The brush \"%1\" in \"%2\"").arg(members[i], name),
                                         kMaxBrushFileBytes));
                    continue;
                }
                // Reset so an earlier member's error is not taken for this one.
                zipError.clear();
                const QByteArray bytes = zip.readIndex(i, &zipError, kMaxBrushFileBytes);
                if (!zipError.isEmpty()) {
                    skip(QStringLiteral("Cannot read \"%1\" in the brush archive \"%2\": %3").arg(members[i], name, zipError));
                    continue;
                }
                if (!add(bytes)) {
                    // Too many brushes fails the whole load: 0 is returned, this message replaces
                    // any earlier reason and brushes stays unchanged.
                    reason = TooManyMessage();
                    return finish(0);
                }
            }
        } else if (ext == QLatin1String("png")) {
            const QFileInfo info(name);
            if (!info.exists())
                continue;
            // Only a regular file's size is tested here; other kinds are left to ReadRegularFile.
            if (info.isFile() && info.size() > kMaxBrushFileBytes) {
                skip(TooLargeMessage(QStringLiteral("The brush \"%1\"").arg(name), kMaxBrushFileBytes));
                continue;
            }
            QByteArray bytes;
            if (!platform::ReadRegularFile(name, kMaxBrushFileBytes, bytes))
                continue; // unreadable, a device or a pipe: skipped like a picture that does not load
            if (!add(bytes)) {
                reason = TooManyMessage();
                return finish(0);
            }
        }
    }
    // With no cell, brushes keeps its earlier sheet and 0 is returned.
    if (cells.empty())
        return finish(0);
    const gfx::Image sheet = AssembleBrushSheet(cells);
    if (sheet.isNull())
        return finish(0);
    // The new sheet replaces the current brushes only; defaultBrushes keeps the built-in one.
    brushes = sheet;
    return finish(int(cells.size()));
}

} // namespace pq

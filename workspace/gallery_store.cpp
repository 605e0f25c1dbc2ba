/*
 * Keeps the gallery's tiles newest first and drops the oldest ones once their bytes pass a cap.
 * Each tile holds its image until a helper thread replaces it with a thumbnail and encoded bytes.
 * add() puts an entry at the front, queues a weak reference to it and starts the thread when none
 * runs; the thread processes entries with the lock released and ends when the queue is empty. One
 * mutex guards all shared fields, and process() copies its inputs under it, works outside it and
 * writes back under it. image() decodes bytes on demand and caches the last decode by serial,
 * which trim() and clear() reset.
 */
#include "workspace/gallery_store.h"

#include "engine/history/image_history.h"
#include "gfx/resample.h"
#include "platform/numeric.h"
#include "workspace/gallery_images.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include <unistd.h>

namespace pq {

uint64_t GalleryStore::DefaultCapBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 for a value it cannot give, so an unknown memory size falls back to the
    // full cap.
    if (pages <= 0 || pageSize <= 0)
        return kMaxCapBytes;
    // Example: 4,194,304 pages of 4096 bytes is 16 GiB, a quarter is 4 GiB, so the 1 GiB cap wins.
    return std::min(kMaxCapBytes, uint64_t(pages) * uint64_t(pageSize) / 4);
}

QImage GalleryThumbnail(const gfx::Image& image, int side)
{
    if (image.isNull() || side <= 0)
        return {};
    // The smaller box ratio wins and is capped at 1: a 400x200 image in a 102 box gives s = 0.255
    // and 102x51, while a 50x30 image keeps s = 1.
    const double s = std::min({1.0, double(side) / image.width(), double(side) / image.height()});
    // Rounding alone can reach 0 for a thin image (1000x2 at s = 0.102 gives 0.204), so each side
    // is kept at least 1.
    const int w = std::max(1, platform::Round(image.width() * s));
    const int h = std::max(1, platform::Round(image.height() * s));
    const gfx::Image small = gfx::Resize(image, w, h, gfx::Sampling::Mitchell);
    return small.isNull() ? QImage() : small.toQImage();
}

GalleryStore::GalleryStore(uint64_t capBytes) : capBytes_(capBytes) {}

GalleryStore::~GalleryStore()
{
    {
        // stopping_ makes the worker leave its loop at the next check, and clearing the lists
        // drops the shared owners so queued weak references expire; the join then waits for an
        // entry already in process().
        std::lock_guard lock(mutex_);
        stopping_ = true;
        entries_.clear();
        queue_.clear();
    }
    if (worker_.joinable())
        worker_.join();
}

void GalleryStore::setThumbnailSide(int pixels)
{
    std::lock_guard lock(mutex_);
    // Each entry copies this side in add(), so a change reaches only tiles added afterwards.
    thumbnailSide_ = std::max(1, pixels);
}

void GalleryStore::setBytesLookup(BytesLookup lookup)
{
    std::lock_guard lock(mutex_);
    lookup_ = std::move(lookup);
}

void GalleryStore::setOnTileReady(std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    onTileReady_ = std::move(handler);
}

int GalleryStore::count() const
{
    std::lock_guard lock(mutex_);
    return int(entries_.size());
}

void GalleryStore::add(const gfx::Image& image, bool isSource, const QString& fileName)
{
    if (image.isNull())
        return;
    auto entry = std::make_shared<Entry>();
    entry->tile.shortName = GalleryShortName(fileName, isSource);
    entry->tile.isSource = isSource;
    entry->tile.width = image.width();
    entry->tile.height = image.height();
    entry->pending = image;
    entry->imageId = image.id();
    bool threadless = false;
    {
        std::lock_guard lock(mutex_);
        // Serials only grow, so the decode cache stays matched to its entry while indices shift as
        // new tiles enter at the front.
        entry->serial = nextSerial_++;
        entry->thumbnailSide = thumbnailSide_;
        entries_.insert(entries_.begin(), entry);
        // A helper's thread, running while there is work, so that it holds
        // no room the system may lack for a run's own thread.
        if (!workerRunning_) {
            // One that has ended needs no lock to finish.
            if (worker_.joinable())
                worker_.join();
            try {
                // Assigning to a joinable std::thread would terminate the program, hence the join
                // above; the worker clears workerRunning_ under this same lock, so it cannot end
                // between the check and the start.
                worker_ = platform::StartHelperThread([this] { workerLoop(); });
                workerRunning_ = true;
            } catch (const std::system_error&) {
                // The entry is then left unqueued and processed below, outside the lock, because
                // process() takes the mutex itself.
                threadless = true;
            }
        }
        if (!threadless)
            queue_.push_back(entry);
    }
    // No thread to spare: the tile is made here; a later one tries again.
    if (threadless)
        processGuarded(entry);
    // A queued entry counts 0 bytes here (no data and not yet worked), so only tiles already
    // processed can push out old ones.
    trim();
}

GalleryStore::Tile GalleryStore::tile(int index) const
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= int(entries_.size()))
        return {};
    return entries_[size_t(index)]->tile;
}

QImage GalleryStore::thumbnail(int index) const
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= int(entries_.size()))
        return {};
    return entries_[size_t(index)]->thumbnail;
}

uint64_t GalleryStore::imageId(int index) const
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= int(entries_.size()))
        return 0;
    return entries_[size_t(index)]->imageId;
}

bool GalleryStore::isEncoded(int index) const
{
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= int(entries_.size()))
        return false;
    return !entries_[size_t(index)]->data.isEmpty();
}

gfx::Image GalleryStore::image(int index)
{
    QByteArray bytes;
    uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        if (index < 0 || index >= int(entries_.size()))
            return {};
        const Entry& entry = *entries_[size_t(index)];
        // The image itself is returned while not yet encoded, then the cached decode when the
        // serial matches; otherwise the bytes are copied out to decode without holding the lock.
        if (!entry.pending.isNull())
            return entry.pending;
        if (decodedSerial_ == entry.serial && !decoded_.isNull())
            return decoded_;
        bytes = entry.data;
        serial = entry.serial;
    }
    gfx::Image decoded = ImageHistory::decodeSnapshotImage(bytes);
    std::lock_guard lock(mutex_);
    // A failed decode is not cached, so the next call tries again; a tile trimmed during decoding
    // leaves a serial no later entry can match.
    if (!decoded.isNull()) {
        decodedSerial_ = serial;
        decoded_ = decoded;
    }
    return decoded;
}

uint64_t GalleryStore::entryBytes(const Entry& entry)
{
    uint64_t bytes = uint64_t(entry.data.size());
    // A tile whose encoding failed keeps its pixels: they count.
    if (entry.worked && !entry.pending.isNull())
        bytes += uint64_t(entry.pending.stride()) * uint64_t(entry.pending.height());
    return bytes;
}

uint64_t GalleryStore::storedBytes() const
{
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (const auto& entry : entries_)
        total += entryBytes(*entry);
    return total;
}

int GalleryStore::trim()
{
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (const auto& entry : entries_)
        total += entryBytes(*entry);
    int removed = 0;
    // The loop stops at one entry, so the newest tile at index 0 stays even when it alone passes
    // the cap.
    while (total > capBytes_ && entries_.size() > 1) {
        total -= entryBytes(*entries_.back());
        // The cached decode goes with its entry so its memory is freed too.
        if (entries_.back()->serial == decodedSerial_) {
            decoded_ = {};
            decodedSerial_ = 0;
        }
        entries_.pop_back();
        ++removed;
    }
    return removed;
}

void GalleryStore::waitForWork() const
{
    std::unique_lock lock(mutex_);
    // Returns once nothing is queued and nothing is mid-process, or when the destructor sets
    // stopping_.
    idle_.wait(lock, [this] { return (queue_.empty() && busy_ == 0) || stopping_; });
}

void GalleryStore::clear()
{
    std::lock_guard lock(mutex_);
    // Clearing entries expires the worker's weak references; an entry already being processed
    // finishes into an owner only the worker holds.
    entries_.clear();
    queue_.clear();
    decoded_ = {};
    decodedSerial_ = 0;
    idle_.notify_all();
}

void GalleryStore::process(const std::shared_ptr<Entry>& entry)
{
    gfx::Image image;
    int side = 0;
    BytesLookup lookup;
    std::function<void()> ready;
    {
        std::lock_guard lock(mutex_);
        image = entry->pending;
        side = entry->thumbnailSide;
        lookup = lookup_;
        ready = onTileReady_;
    }
    // The thumbnail is published and announced before the slower encoding, so a set handler fires
    // twice per entry.
    QImage thumbnail = GalleryThumbnail(image, side);
    {
        std::lock_guard lock(mutex_);
        entry->thumbnail = std::move(thumbnail);
    }
    if (ready)
        ready();

    QByteArray bytes;
    if (lookup)
        bytes = lookup(image);
    if (bytes.isEmpty())
        bytes = ImageHistory::encodeImage(image, kJpegQuality);
    {
        std::lock_guard lock(mutex_);
        // worked is set even when encoding fails, which makes entryBytes start counting the kept
        // pixels.
        entry->worked = true;
        // A failed encoding keeps the image itself: nothing is lost.
        if (!bytes.isEmpty()) {
            entry->data = std::move(bytes);
            // Dropping pending frees the full image; from now on image() decodes from data.
            entry->pending = {};
        }
    }
    if (ready)
        ready();
}

void GalleryStore::processGuarded(const std::shared_ptr<Entry>& entry)
{
    // Catching here keeps an exception from leaving the worker thread, where it would terminate
    // the program, and from leaving add() in the threadless case.
    try {
        process(entry);
    } catch (const std::exception& e) {
        platform::LogError("gallery encoding", e.what());
    } catch (...) {
        platform::LogError("gallery encoding", "unknown exception");
    }
}

void GalleryStore::workerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_ || queue_.empty()) {
            workerRunning_ = false;
            break;
        }
        // An entry that clear() or trim() removed while queued no longer locks and is skipped.
        std::shared_ptr<Entry> entry = queue_.front().lock();
        queue_.pop_front();
        if (entry) {
            // busy_ keeps waitForWork waiting while the queue is empty but an entry is still being
            // processed.
            ++busy_;
            lock.unlock();
            processGuarded(entry);
            // Releasing the reference before relocking lets an entry removed meanwhile be
            // destroyed outside the lock.
            entry.reset();
            lock.lock();
            --busy_;
        }
        if (queue_.empty() && busy_ == 0)
            idle_.notify_all();
    }
    idle_.notify_all();
}

} // namespace pq

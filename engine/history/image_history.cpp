/*
 * Keeps a ring of undo steps, each a result image plus, when the source changed, that source, and
 * encodes their images on a helper thread. save writes the slot after saveIndex_. Before that it
 * drops the redo steps past cursor_ and, on a full ring, hands the oldest step's source on to the
 * step after it. undo and redo move cursor_ between oldestIndex() and saveIndex_ and read images
 * back through readCursor, which uses the nearest stored source at or before the step. Each saved
 * Blob is queued as a weak pointer; encoderLoop swaps its pending image for bytes, and
 * encodedBytesOf and waitForEncoding wait on encoderIdle_ for that, with mutex_ guarding all ring
 * and queue state.
 */
#include "engine/history/image_history.h"

#include "platform/thread_start.h"
#include "platform/ui_bridge.h"

#include <system_error>

namespace pq {

ImageHistory::ImageHistory() = default;

ImageHistory::~ImageHistory()
{
    // clear() runs first so the snapshots drop their blobs and the queued weak pointers expire;
    // stopping_ then makes the encoder leave at its next check, so the join waits at most for the
    // encoding in progress.
    clear();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (encoder_.joinable())
        encoder_.join();
}

void ImageHistory::setOnImageSaved(ImageSavedEvent handler)
{
    std::lock_guard lock(mutex_);
    onImageSaved_ = std::move(handler);
}

int ImageHistory::count() const
{
    std::lock_guard lock(mutex_);
    return count_;
}

void ImageHistory::releaseSlot(int i)
{
    // Resetting the snapshot drops its shared blobs; a blob being encoded stays alive through the
    // encoder's own reference until that finishes.
    buffer_[i] = Snapshot();
}

int ImageHistory::sourceSlotFor(int i) const
{
    if (count_ <= 0 || i < 0)
        return -1;
    // steps is how far i lies after the oldest live step, so the backward search never reaches
    // released slots. Example: oldest at 98 and i at 1 give (1-98+100)%100 = 3, checking slots 1,
    // 0, 99 and 98.
    const int steps = (i - oldestIndex() + kCapacity) % kCapacity;
    for (int n = 0; n <= steps; ++n) {
        const int k = (i - n + kCapacity) % kCapacity;
        if (buffer_[k].type == SnapshotType::SourceChange && buffer_[k].source)
            return k;
    }
    return -1;
}

void ImageHistory::save(const gfx::Image& displayImg, const gfx::Image& sourceImg)
{
    if (displayImg.isNull() || displayImg.width() <= 0 || displayImg.height() <= 0)
        return;
    if (!sourceImg.isNull() && (sourceImg.width() <= 0 || sourceImg.height() <= 0))
        return;
    // A null source gets id 0, which matches lastSourceHash only when no stored source is found.
    const uint64_t id = sourceImg.isNull() ? 0 : sourceImg.id();

    bool isSourceChange = false;
    ImageSavedEvent handler;
    {
        std::lock_guard lock(mutex_);
        if (count_ > 0 && cursor_ != saveIndex_) {
            // Steps were undone: the redo branch goes.
            const int newCount = ((cursor_ - oldestIndex() + kCapacity) % kCapacity) + 1;
            for (int i = nextSlot(cursor_);; i = nextSlot(i)) {
                releaseSlot(i);
                if (i == saveIndex_)
                    break;
            }
            saveIndex_ = cursor_;
            count_ = newCount;
            cachedSource_ = {};
            cachedSourceIndex_ = -1;
        }

        // The last source stored is the one the newest live step was made
        // from; a source only dropped with released steps is forgotten.
        const int lastSourceSlot = sourceSlotFor(saveIndex_);
        const uint64_t lastSourceHash = lastSourceSlot >= 0 ? buffer_[lastSourceSlot].sourceId : 0;
        // The source is stored when its id differs from the newest live step's source, or when the
        // ring is empty, so the first step carries its source.
        isSourceChange = !(id == lastSourceHash && count_ > 0);

        const int slot = nextSlot(saveIndex_);
        // With a full ring, slot is the oldest step's; without the hand-over, later steps made
        // from that source would find no source at or before them.
        if (count_ == kCapacity) {
            // The ring overwrites its oldest step. Its source still belongs
            // to the steps after it: it moves into the next one.
            Snapshot& oldest = buffer_[slot];
            Snapshot& next = buffer_[nextSlot(slot)];
            if (oldest.type == SnapshotType::SourceChange && oldest.source &&
                next.type != SnapshotType::SourceChange) {
                next.source = std::move(oldest.source);
                next.sourceId = oldest.sourceId;
                next.type = SnapshotType::SourceChange;
                if (cachedSourceIndex_ == slot)
                    cachedSourceIndex_ = nextSlot(slot);
            }
        }
        // The cached source must not point at the slot released next.
        if (cachedSourceIndex_ == slot) {
            cachedSource_ = {};
            cachedSourceIndex_ = -1;
        }
        releaseSlot(slot);

        Snapshot& snap = buffer_[slot];
        snap.timestamp = QDateTime::currentDateTime();
        snap.display = std::make_shared<Blob>();
        snap.display->pending = displayImg;
        snap.display->imageId = displayImg.id();
        enqueue(snap.display);
        if (isSourceChange && !sourceImg.isNull()) {
            snap.source = std::make_shared<Blob>();
            snap.source->pending = sourceImg;
            snap.source->imageId = id;
            snap.sourceId = id;
            snap.type = SnapshotType::SourceChange;
            enqueue(snap.source);
        } else {
            isSourceChange = false;
            snap.type = SnapshotType::EffectChange;
        }
        saveIndex_ = slot;
        cursor_ = slot;
        if (count_ < kCapacity)
            ++count_;
        handler = onImageSaved_;
    }

    // The handler was copied under the lock and runs after it is released, so it may call back
    // into the history without deadlocking on the non-recursive mutex; its exceptions are logged,
    // not passed to the caller.
    if (handler) {
        try {
            handler(displayImg, sourceImg, isSourceChange);
        } catch (const std::exception& e) {
            platform::LogError("history saved event", e.what());
        } catch (...) {
            platform::LogError("history saved event", "unknown exception");
        }
    }
}

gfx::Image ImageHistory::blobImage(const Blob& blob)
{
    // Every read of an encoded blob decodes its bytes again.
    if (!blob.pending.isNull())
        return blob.pending;
    return decodeSnapshotImage(blob.data);
}

uint64_t ImageHistory::blobBytes(const Blob& blob)
{
    uint64_t bytes = uint64_t(blob.data.size());
    // An unencoded image counts stride times height; data stays empty until encoding replaces
    // pending.
    if (!blob.pending.isNull())
        bytes += uint64_t(blob.pending.stride()) * uint64_t(blob.pending.height());
    return bytes;
}

bool ImageHistory::readCursor(gfx::Image& displayImg, gfx::Image& sourceImg)
{
    // Called with the lock held. With no stored source at or before the step, a copy of the
    // display image is returned as the source and the cache is bound to no slot. A decoded source
    // is cached with its slot, so steps made from one source decode it once.
    const Snapshot& snap = buffer_[cursor_];
    if (snap.display)
        displayImg = blobImage(*snap.display);
    if (displayImg.isNull())
        return false;
    const int k = sourceSlotFor(cursor_);
    if (k < 0) {
        sourceImg = gfx::Image::fromQImage(displayImg.qimage());
        cachedSource_ = sourceImg;
        cachedSourceIndex_ = -1;
    } else if (cachedSourceIndex_ == k && !cachedSource_.isNull()) {
        sourceImg = cachedSource_;
    } else {
        sourceImg = blobImage(*buffer_[k].source);
        cachedSource_ = sourceImg;
        cachedSourceIndex_ = sourceImg.isNull() ? -1 : k;
    }
    return true;
}

bool ImageHistory::undo(gfx::Image& displayImg, gfx::Image& sourceImg)
{
    displayImg = {};
    sourceImg = {};
    std::lock_guard lock(mutex_);
    if (count_ <= 1)
        return false;
    // At the oldest step the cursor stays and the same step is read again.
    if (cursor_ != oldestIndex())
        cursor_ = prevSlot(cursor_);
    return readCursor(displayImg, sourceImg);
}

bool ImageHistory::redo(gfx::Image& displayImg, gfx::Image& sourceImg)
{
    displayImg = {};
    sourceImg = {};
    std::lock_guard lock(mutex_);
    if (count_ <= 1)
        return false;
    if (cursor_ != saveIndex_)
        cursor_ = nextSlot(cursor_);
    return readCursor(displayImg, sourceImg);
}

void ImageHistory::clear()
{
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kCapacity; ++i)
        releaseSlot(i);
    saveIndex_ = -1;
    cursor_ = -1;
    count_ = 0;
    cachedSource_ = {};
    cachedSourceIndex_ = -1;
}

uint64_t ImageHistory::memoryUsedBytes() const
{
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    // Walks exactly count_ slots from the oldest, so steps undone but not yet dropped by a save
    // count too.
    for (int n = 0, i = oldestIndex(); n < count_; ++n, i = nextSlot(i)) {
        if (buffer_[i].display)
            total += blobBytes(*buffer_[i].display);
        if (buffer_[i].source)
            total += blobBytes(*buffer_[i].source);
    }
    return total;
}

std::optional<ImageHistory::SnapshotInfo> ImageHistory::snapshotAt(int age) const
{
    std::lock_guard lock(mutex_);
    if (age < 0 || age >= count_)
        return std::nullopt;
    // age counts back from saveIndex_, not cursor_; encoded stays true only while no present blob
    // still holds a pending image.
    const Snapshot& snap = buffer_[(saveIndex_ - age + kCapacity) % kCapacity];
    SnapshotInfo info;
    info.type = snap.type;
    info.encoded = true;
    if (snap.display) {
        info.displayData = snap.display->data;
        info.encoded = snap.display->pending.isNull();
    }
    if (snap.source) {
        info.sourceData = snap.source->data;
        info.encoded = info.encoded && snap.source->pending.isNull();
    }
    return info;
}

// ---- Background encoding ----

void ImageHistory::enqueue(const std::shared_ptr<Blob>& blob)
{
    encodeQueue_.push_back(blob);
    // The encoder is a helper's thread that runs while there is work, so
    // that it holds no room the system may lack for a run's own thread.
    // When it cannot start, the snapshots keep their images until a later
    // save starts it.
    if (encoderRunning_)
        return;
    // One that has ended needs no lock to finish.
    if (encoder_.joinable())
        encoder_.join();
    // A failure to start leaves encoderRunning_ false, so the next enqueue tries again and
    // encodedBytesOf and waitForEncoding return instead of waiting.
    try {
        encoder_ = platform::StartHelperThread([this] { encoderLoop(); });
        encoderRunning_ = true;
    } catch (const std::system_error&) {
    }
}

std::shared_ptr<ImageHistory::Blob> ImageHistory::findBlob(uint64_t imageId) const
{
    if (imageId == 0)
        return nullptr;
    for (int n = 0, i = oldestIndex(); n < count_; ++n, i = nextSlot(i)) {
        for (const auto& blob : {buffer_[i].display, buffer_[i].source})
            if (blob && blob->imageId == imageId)
                return blob;
    }
    return nullptr;
}

bool ImageHistory::isQueued(const Blob& blob) const
{
    // The blob being encoded has already left the queue, so it is recognised by its id; queued
    // blobs are compared by address.
    if (encoding_ && encodingId_ == blob.imageId)
        return true;
    for (const auto& queued : encodeQueue_)
        if (queued.lock().get() == &blob)
            return true;
    return false;
}

QByteArray ImageHistory::encodedBytesOf(uint64_t imageId) const
{
    std::unique_lock lock(mutex_);
    for (;;) {
        const std::shared_ptr<Blob> blob = findBlob(imageId);
        if (!blob)
            return {};
        if (blob->pending.isNull())
            return blob->data;
        // A pending blob that is neither queued nor being encoded will not be encoded by this run
        // of the encoder, so waiting could not end.
        if (stopping_ || !encoderRunning_ || !isQueued(*blob))
            return {};
        encoderIdle_.wait(lock);
    }
}

void ImageHistory::waitForEncoding() const
{
    std::unique_lock lock(mutex_);
    // Returns at once while no encoder runs, even with blobs still queued.
    encoderIdle_.wait(lock, [this] { return !encoderRunning_ || (encodeQueue_.empty() && !encoding_) || stopping_; });
}

void ImageHistory::encoderLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_ || encodeQueue_.empty()) {
            encoderRunning_ = false;
            break;
        }
        std::shared_ptr<Blob> blob = encodeQueue_.front().lock();
        encodeQueue_.pop_front();
        // Expired pointers belong to snapshots released after queuing and are skipped.
        if (!blob || blob->pending.isNull()) {
            if (encodeQueue_.empty())
                encoderIdle_.notify_all();
            continue;
        }
        const gfx::Image image = blob->pending;
        encoding_ = true;
        encodingId_ = blob->imageId;
        // Encoding runs unlocked so saves and reads are not held up; encoding_ and encodingId_ let
        // isQueued still see this blob.
        lock.unlock();
        QByteArray bytes = encodeImage(image, kJpegQuality);
        lock.lock();
        encoding_ = false;
        encodingId_ = 0;
        // A failed encoding keeps the image itself: nothing is lost.
        if (!bytes.isEmpty() && blob->pending.sameAs(image)) {
            blob->data = std::move(bytes);
            blob->pending = {};
        }
        lock.unlock();
        // Dropping the reference unlocked means that, if its snapshot was released meanwhile, the
        // blob and its image are freed outside the lock.
        blob.reset();
        lock.lock();
        // Waiters for one image's bytes look again after every blob.
        encoderIdle_.notify_all();
    }
    // Wakes waiters that must now see encoderRunning_ false.
    encoderIdle_.notify_all();
}

} // namespace pq

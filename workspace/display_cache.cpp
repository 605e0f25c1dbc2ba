/*
 * Keeps one resampled picture for the screen and renders new ones on a helper thread. picture()
 * runs on the UI thread: it returns the kept picture when the key matches, otherwise it puts a job
 * in the single pending slot, replacing any older one, and starts the worker if needed. The worker
 * waits for a burst of requests to settle, renders the newest outside the lock, stores the result
 * and posts ready(). All shared fields are guarded by mutex_.
 */
#include "workspace/display_cache.h"

#include "gfx/resample.h"
#include "platform/numeric.h"
#include "platform/thread_start.h"

#include <QTransform>

#include <chrono>
#include <cmath>
#include <system_error>

namespace pq {

namespace {

// A burst of requests (panning, resizing) is given this long to settle
// before the newest one is rendered.
constexpr auto kSettle = std::chrono::milliseconds(30);

} // namespace

DisplayCache::DisplayCache(QObject* parent) : QObject(parent) {}

DisplayCache::~DisplayCache()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_.reset();
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

DisplayCache::CacheKey DisplayCache::keyFor(const CanvasPicture& view)
{
    CacheKey key;
    key.imageId = view.image.id();
    key.scale = view.scale;
    const double scaledPixels = double(view.image.width()) * view.image.height() * view.scale * view.scale;
    // Example: an 8000×6000 image at 0.5 scale is 12 million pixels, so the whole image is kept.
    // At scale 1.0 the view is not reduced, so only a region is kept, keyed by origin and device
    // size.
    key.whole = view.scale < 1.0 && scaledPixels <= double(kMaxWholePixels);
    if (!key.whole) {
        key.origin = view.origin;
        key.device = view.device;
    }
    return key;
}

QImage DisplayCache::picture(const CanvasPicture& view, QPoint* at)
{
    if (view.image.isNull() || !(view.scale > 0.0) || !std::isfinite(view.scale))
        return {};
    const CacheKey key = keyFor(view);
    std::lock_guard lock(mutex_);
    if (!shown_.isNull() && shownKey_ == key) {
        *at = key.whole ? QPoint(platform::Round(view.origin.x()), platform::Round(view.origin.y())) : shownAt_;
        return shown_;
    }
    // No second job is queued for a key that is already pending or being rendered.
    const bool queued = (pending_ && pending_->key == key) || (working_ && *working_ == key);
    if (!queued && startWorker()) {
        pending_ = RenderJob{key, view.image, ++serial_};
        wake_.notify_all();
    }
    return {};
}

bool DisplayCache::startWorker()
{
    if (workerRunning_)
        return true;
    // One that has ended needs no lock to finish.
    if (worker_.joinable())
        worker_.join();
    try {
        worker_ = platform::StartHelperThread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    workerRunning_ = true;
    return true;
}

void DisplayCache::clear()
{
    std::lock_guard lock(mutex_);
    pending_.reset();
    shown_ = QImage();
    shownKey_ = CacheKey{};
}

QImage DisplayCache::render(const RenderJob& job, QPoint* at)
{
    const gfx::Image& image = job.image;
    if (job.key.whole) {
        const int w = std::max(1, platform::Round(image.width() * job.key.scale));
        const int h = std::max(1, platform::Round(image.height() * job.key.scale));
        *at = QPoint(0, 0);
        return gfx::Resize(image, w, h, gfx::Sampling::Mitchell).qimage();
    }
    QTransform toDevice;
    toDevice.translate(job.key.origin.x(), job.key.origin.y());
    toDevice.scale(job.key.scale, job.key.scale);
    const gfx::Image drawn = gfx::TransformImage(image, QRectF(image.rect()), toDevice, gfx::Sampling::Mitchell, at,
                                                 QRect(QPoint(0, 0), job.key.device));
    return drawn.isNull() ? QImage() : drawn.qimage();
}

void DisplayCache::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The worker ends when nothing is pending, clearing workerRunning_ under the lock so the
        // next picture() restarts it.
        if (stop_ || !pending_) {
            workerRunning_ = false;
            return;
        }
        // Wait for the newest of a burst of requests.
        uint64_t serial = pending_->serial;
        // The loop repeats while a newer request arrives within 30 ms, and renders after a quiet
        // timeout. Example: requests at 0, 20 and 40 ms render the third at about 70 ms.
        while (wake_.wait_for(lock, kSettle, [&] { return stop_ || !pending_ || pending_->serial != serial; })) {
            if (stop_)
                return;
            if (!pending_)
                break;
            serial = pending_->serial;
        }
        if (!pending_)
            continue;
        const RenderJob job = std::move(*pending_);
        pending_.reset();
        working_ = job.key;
        // Unlocked while rendering so picture() can queue newer requests meanwhile.
        lock.unlock();

        QPoint at;
        QImage picture;
        try {
            picture = render(job, &at);
        } catch (...) {
            picture = QImage(); // out of memory: painting keeps its fast path
        }

        lock.lock();
        working_.reset();
        // After a stop the finished picture is discarded.
        if (stop_)
            return;
        if (!picture.isNull()) {
            shown_ = picture;
            shownKey_ = job.key;
            shownAt_ = at;
            // Queued so ready() is delivered on the object's own thread.
            QMetaObject::invokeMethod(this, &DisplayCache::ready, Qt::QueuedConnection);
        }
    }
}

} // namespace pq

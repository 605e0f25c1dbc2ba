/*
 * Backs LazyImage with one shared state per image, so its factory runs at most once across all
 * copies and threads.
 */
#include "engine/repository/lazy_image.h"

#include <mutex>
#include <utility>

namespace pq {

struct LazyImage::State {
    std::once_flag once;
    std::function<gfx::Image()> make;
    gfx::Image image;
};

LazyImage::LazyImage(gfx::Image image) : state_(std::make_shared<State>())
{
    // Uses up the once flag here, so image() never runs a factory for an image given at hand.
    std::call_once(state_->once, [&] { state_->image = std::move(image); });
}

LazyImage::LazyImage(std::function<gfx::Image()> make) : state_(std::make_shared<State>())
{
    state_->make = std::move(make);
}

const gfx::Image& LazyImage::image() const
{
    static const gfx::Image kNone;
    if (!state_)
        return kNone;
    std::call_once(state_->once, [this] {
        if (state_->make)
            state_->image = state_->make();
        // Releases the factory once used, freeing whatever it captured.
        state_->make = nullptr;
    });
    return state_->image;
}

} // namespace pq

#pragma once

#include "gfx/image.h"

#include <functional>
#include <memory>

namespace pq {

// An image made the first time it is read: a material a run may never use
// is never decoded. Copies share the one image; reading is safe from any
// thread and makes it once.
class LazyImage {
public:
    LazyImage() = default;
    LazyImage(gfx::Image image); // NOLINT(google-explicit-constructor): an image at hand
    explicit LazyImage(std::function<gfx::Image()> make);

    const gfx::Image& image() const;
    bool isNull() const { return image().isNull(); }

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace pq

/*
 * Builds a run's ScriptContext from the image repository and the user's choices: the frame and
 * texture lists, the margin and texture settings, and the brush atlas. While the repository's
 * lists are pending, entries become deferred loaders that capture the repository's address and an
 * index, so the repository must outlive the context. Otherwise only images already decoded are
 * copied in, and null ones are skipped. The selected frame and the stored texture, when present,
 * come first in their lists.
 */
#include "scripting/script_context.h"

#include "engine/repository/image_repository.h"
#include "platform/numeric.h"

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

int RoundSetting(float value)
{
    // Non-finite values give 0; other values are clamped to plus or minus a billion before
    // platform::Round, so the result stays in int range.
    return std::isfinite(value) ? platform::Round(std::clamp(double(value), -1e9, 1e9)) : 0;
}

} // namespace

ScriptContext BuildScriptContext(ImageRepository& repository, const ScriptContextChoices& choices)
{
    ScriptContext context;
    ImageRepository* const store = &repository;
    // Tools decode a material when the run first reads it; the window has
    // its lists decoded and hands the run what it shows.
    const bool onDemand = repository.listsPending();
    const gfx::Image selectedFrame = repository.sharedImage(&ImageRepository::selectedFrame);
    if (!selectedFrame.isNull())
        context.frames.push_back(selectedFrame);
    for (size_t i = 0; i < repository.frameList.size(); ++i) {
        // A deferred entry is added for every index, because whether the image decodes to null is
        // not known yet.
        if (onDemand)
            context.frames.emplace_back([store, i] { return store->frameImage(i); });
        else if (!repository.frameList[i].image.isNull())
            context.frames.push_back(repository.frameList[i].image);
    }
    context.frameMarginSize = RoundSetting(choices.frameSize);
    context.frameMarginColor = choices.frameColor;
    if (!choices.storedTexture.isNull())
        context.textures.push_back(choices.storedTexture);
    for (size_t i = 0; i < repository.textureList.size(); ++i) {
        if (onDemand)
            context.textures.emplace_back([store, i] { return store->textureImage(i); });
        else if (!repository.textureList[i].image.isNull())
            context.textures.push_back(repository.textureList[i].image);
    }
    context.textureStrength = RoundSetting(choices.textureStrength);
    context.textureScale = choices.textureScale;
    // The brush atlas is always deferred, whichever way the lists were filled.
    context.brushAtlas = LazyImage(
        [store] { return store->sharedImage(&ImageRepository::templateMatchingBrushes); });
    return context;
}

gfx::Image StartupTexture(ImageRepository& repository)
{
    // Takes the second listed texture; with fewer than two textures it returns a null image.
    return repository.textureList.size() > 1 ? repository.textureImage(1) : gfx::Image();
}

} // namespace pq

// The commands of the script engine that make a new picture from the
// working image: blend, texture, frames, text, resize, auto-enhance.
#include "scripting/script_engine.h"

#include "effects/painting/brushstrokes_frame.h"
#include "engine/services/auto_enhance.h"
#include "engine/services/texture_overlay.h"
#include "gfx/frame_image.h"
#include "gfx/image_blend.h"
#include "gfx/resample.h"
#include "gfx/text_image.h"
#include "scripting/script_failure.h"
#include "scripting/script_host.h"
#include "scripting/script_lexer.h"

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

// The item of a TEXTURE or FRAME: a negative number is item 0. Raises the
// command's failures for an empty list, an item past its end and an empty
// image.
const gfx::Image& ContextItem(const std::vector<LazyImage>& items, int index, const char* noneLoaded,
                              const char* what)
{
    // Order of the checks: an empty list first, then the range, then the image. With 3 entries,
    // item 5 fails as "Texture #5 not found (only 3 available)".
    const int item = std::max(index, 0);
    if (items.empty())
        throw ScriptFailure(QLatin1String(noneLoaded));
    if (size_t(item) >= items.size())
        throw ScriptFailure(QStringLiteral("%1 #%2 not found (only %3 available)")
                                .arg(QLatin1String(what))
                                .arg(item)
                                .arg(items.size()));
    // The picture may be decoded here on first use, so an entry that cannot be decoded shows up as
    // an empty one.
    const gfx::Image& image = items[size_t(item)].image();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        throw ScriptFailure(QStringLiteral("%1 #%2 is empty").arg(QLatin1String(what)).arg(item));
    return image;
}

// A RESIZE side: per cent of the current side (at least 1) or pixels,
// rounded halves to even; far beyond any limit stays far beyond it.
int64_t ResizeSide(int current, float value, bool percent)
{
    // E.g. 801 at 50 per cent is 400.5, which rounds to 400; 0.1 per cent of 300 is 0.3, which
    // rounds to 0 and is raised to 1.
    const double wanted = percent ? double(current) * double(value) / 100.0 : double(value);
    // 1e15 lies well inside int64_t, so the cast cannot overflow.
    const double side = std::nearbyint(std::clamp(wanted, -1e15, 1e15));
    // Only per-cent sides get the floor of 1; a pixel side is passed on as rounded.
    return percent ? std::max<int64_t>(1, int64_t(side)) : int64_t(side);
}

} // namespace

void ScriptEngine::doBlend(const ScriptCommand& c)
{
    const ScriptCommandDetails& d = c.details();
    // Looked up by the lowercased name the parser stored; the opacity already lies in 0..1.
    const auto slot = slots_.find(c.blendSlot());
    if (slot == slots_.end() || slot->second.isNull())
        throw ScriptFailure(QStringLiteral("Slot \"") + c.blendSlot() + QStringLiteral("\" not found for BLEND"));
    const gfx::Image blended = gfx::BlendImages(working_, slot->second, d.blendOpacity, d.blendMode);
    if (blended.isNull())
        FailSurface(working_.width(), working_.height());
    working_ = blended;
}

void ScriptEngine::doTexture(const ScriptCommand& c)
{
    const ScriptCommandDetails& d = c.details();
    const gfx::Image& texture =
        ContextItem(context_.textures, d.textureIndex, "No texture loaded (select a texture first)", "Texture");
    // A negative strength (the parser's -1 for an unreadable number) or a non-positive scale falls
    // back to the window's values taken when the run began.
    const int strength = d.textureStrength >= 0 ? d.textureStrength : context_.textureStrength;
    // A scale of 0 is no scale: the overlay divides by it.
    const float scale = d.textureScale > 0.0f ? d.textureScale : context_.textureScale;
    ApplyCustomTexture(working_, texture, strength, scale);
}

void ScriptEngine::doFrame(const ScriptCommand& c)
{
    const ScriptCommandDetails& d = c.details();
    const gfx::Image& frame =
        ContextItem(context_.frames, d.frameIndex, "No frame loaded (select a frame first)", "Frame");
    // A negative size takes the window's margin, floored at 0. A colour of 0 counts as not given
    // and takes the window's margin colour.
    const int margin = d.frameSize >= 0 ? d.frameSize : std::max(context_.frameMarginSize, 0);
    const QRgb color = d.frameColor != 0 ? d.frameColor : context_.frameMarginColor;
    // The final size is laid out and checked before any pixels are made.
    const gfx::FrameLayout layout =
        gfx::LayOutFrame(working_.size(), frame.size(), gfx::FindFrameHole(frame), margin);
    CheckScriptSurfaceSize(layout.width, layout.height);
    const gfx::Image framed = gfx::ApplyFrameBitmap(working_, frame, margin, color);
    if (framed.isNull())
        FailSurface(layout.width, layout.height);
    working_ = framed;
}

void ScriptEngine::doBrushstrokesFrame(const ScriptCommand& c)
{
    const ScriptCommandDetails& d = c.details();
    if (context_.brushAtlas.isNull())
        throw ScriptFailure(QStringLiteral("No brush atlas available for brushstrokes frame"));
    // Without a size the border is 60 pixels. The brush is clamped, e.g. brush=5 gives 10 and
    // brush=500 gives 200.
    const int width = d.frameSize >= 0 ? d.frameSize : 60;
    const QRgb color = d.frameColor != 0 ? d.frameColor : context_.frameMarginColor;
    const int brush = std::clamp(d.frameBrushSize, 10, 200);
    // The border adds its width on each side, counted in 64 bits: a 1000x800 picture with width 60
    // becomes 1120x920.
    CheckScriptSurfaceSize(int64_t(working_.width()) + 2 * int64_t(width),
                           int64_t(working_.height()) + 2 * int64_t(width));
    const gfx::Image framed = ApplyBrushstrokesFrame(working_, context_.brushAtlas.image(), color, width, brush);
    if (framed.isNull())
        FailSurface(working_.width() + 2 * width, working_.height() + 2 * width);
    working_ = framed;
}

void ScriptEngine::doText(const ScriptCommand& c)
{
    const ScriptCommandDetails& d = c.details();
    if (working_.isNull())
        throw ScriptFailure(QStringLiteral("No working image for TEXT"));
    gfx::TextFace face;
    // Per-line overrides win over the FONT state. An empty font or a non-positive size keeps the
    // state's value.
    face.family = !c.textFontOverride().isEmpty() ? c.textFontOverride() : text_.family;
    face.size = d.textSizeOverride > 0.0f ? d.textSizeOverride : text_.size;
    face.weight = text_.weight;
    face.italic = text_.italic;
    // A STYLE override replaces both weight and italic, not only one of them.
    if (!c.textStyleOverride().isEmpty()) {
        const ScriptFontStyle style = ParseFontStyle(c.textStyleOverride());
        face.weight = style.weight;
        face.italic = style.italic;
    }
    // A colour of 0 counts as not given and takes the FONT colour.
    const QRgb color = d.textColorOverride != 0 ? d.textColorOverride : text_.color;
    // Each coordinate keeps its per-cent flag from the parser, so x and y can mix pixels and per
    // cent.
    const gfx::TextPlacement placement{d.textX, d.textY, d.textXPercent, d.textYPercent};
    const gfx::Image drawn =
        gfx::DrawTextOnImage(working_, placement, c.textString(), face, color, d.textShadowOverride == 1);
    if (drawn.isNull())
        FailSurface(working_.width(), working_.height());
    working_ = drawn;
}

void ScriptEngine::doFont(const ScriptCommand& c)
{
    const ScriptCommandDetails& d = c.details();
    // FONT changes only what it names: an empty name or style, a non-positive size or a colour of
    // 0 keeps the earlier value. The state lasts until run() resets text_ at the next start.
    if (!c.fontName().isEmpty())
        text_.family = c.fontName();
    if (d.fontSize > 0.0f)
        text_.size = d.fontSize;
    if (!c.fontStyle().isEmpty()) {
        const ScriptFontStyle style = ParseFontStyle(c.fontStyle());
        text_.weight = style.weight;
        text_.italic = style.italic;
    }
    if (d.fontColor != 0)
        text_.color = d.fontColor;
}

void ScriptEngine::doResize(const ScriptCommand& c)
{
    const ScriptCommandDetails& d = c.details();
    if (working_.isNull())
        throw ScriptFailure(QStringLiteral("No working image for RESIZE"));
    // Each side is worked out on its own, so one may be per cent and the other pixels.
    const int64_t width = ResizeSide(working_.width(), d.resizeW, d.resizeWPercent);
    const int64_t height = ResizeSide(working_.height(), d.resizeH, d.resizeHPercent);
    // The check takes the 64-bit sides, before they are cast to int.
    CheckScriptSurfaceSize(width, height);
    const gfx::Image resized = gfx::Resize(working_, int(width), int(height));
    if (resized.isNull())
        FailSurface(width, height);
    working_ = resized;
    // The source photo follows; when it cannot, it stays as it was.
    const auto src = slots_.find(QStringLiteral("src"));
    if (src != slots_.end() && !src->second.isNull())
        if (const gfx::Image source = gfx::Resize(src->second, int(width), int(height)); !source.isNull())
            src->second = source;
    // On the UI thread the new size is shown and the view centred.
    onUi([&] {
        host_.showResult(working_);
        host_.centreView();
    });
}

void ScriptEngine::doEnhance()
{
    if (working_.isNull())
        throw ScriptFailure(QStringLiteral("No working image for ENHANCE"));
    const gfx::Image enhanced = AutoEnhanceImage(working_);
    if (enhanced.isNull())
        throw ScriptFailure(QStringLiteral("ENHANCE failed"));
    working_ = enhanced;
}

} // namespace pq

/*
 * Builds the one-line text that names a script command's step. Most kinds have a fixed text, and
 * some append a slot, a LUT name or a file name. Resize spells out both sizes, each either as a
 * percent with one decimal or as a whole number of pixels. Frame, Clear and Contour choose between
 * two texts by a flag.
 */
#include "scripting/script_steps.h"

#include "scripting/script_effects.h"
#include "scripting/script_lines.h"

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

QString ResizeValue(float value, bool percent)
{
    if (percent)
        return FormatScriptReal(value, 1) + u'%';
    // The value is clamped to ±1e15 before rounding, so the cast to qint64 stays in range even for
    // an infinite value; for example, 1920.6 gives 1921.
    return QString::number(qint64(std::nearbyint(std::clamp(double(value), -1e15, 1e15))));
}

QString ResizeText(const ScriptCommandDetails& d)
{
    return QStringLiteral("Resize to ") + ResizeValue(d.resizeW, d.resizeWPercent) + u'x' +
           ResizeValue(d.resizeH, d.resizeHPercent);
}

// The file name of a path written with "/" or "\".
QString FileNamePart(const QString& path)
{
    // lastIndexOf gives -1 for an absent separator, so with neither present the cut is -1 and
    // mid(0) keeps the whole path. For "a/b\c.cube" the cut is 3, giving "c.cube".
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

} // namespace

QString ScriptStepText(const ScriptCommand& c)
{
    using Kind = ScriptCommandKind;
    switch (c.kind) {
    case Kind::Effect: return ScriptEffectName(c.effectNumber);
    case Kind::Save: return QStringLiteral("Save → ") + c.slotName();
    case Kind::Load: return QStringLiteral("Load ← ") + c.slotName();
    case Kind::Swap: return QStringLiteral("Swap source ↔ result");
    case Kind::Reset: return QStringLiteral("Reset to source");
    case Kind::Blend: return QStringLiteral("Blend ← ") + c.blendSlot();
    case Kind::Texture: return QStringLiteral("Apply texture");
    case Kind::Frame:
        return c.details().brushstrokesFrame ? QStringLiteral("Apply brushstrokes frame")
                                             : QStringLiteral("Apply frame");
    case Kind::Text: return QStringLiteral("Draw text");
    case Kind::Font: return QStringLiteral("Set font");
    case Kind::Resize: return ResizeText(c.details());
    // A p1 of 1 turns the setting on; any other value reads as off, and the same holds for
    // Contour.
    case Kind::Clear: return c.p1 == 1 ? QStringLiteral("Clear background") : QStringLiteral("Keep background");
    case Kind::Contour:
        return c.p1 == 1 ? QStringLiteral("Draw shape contours on") : QStringLiteral("Draw shape contours off");
    case Kind::LutFile: return QStringLiteral("Set LUT file: ") + FileNamePart(c.lutFilePath());
    case Kind::LutEmbedded: return QStringLiteral("Set embedded LUT: ") + c.lutEmbeddedName();
    case Kind::Enhance: return QStringLiteral("Auto-enhance");
    }
    // Reached only for a kind value outside the enumerators; it gives an empty text.
    return {};
}

} // namespace pq

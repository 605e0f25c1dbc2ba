/*
 * Switches the colours of a widget tree between the dark and light modes. Walk visits each widget
 * and WalkWidget rewrites its style sheet through MapStyleSheetColors, which splits a sheet into
 * blocks and declarations, parses each colour token and swaps it through MapThemeColor or
 * MapThemeTextColor. ThemedValue keeps the designed sheet and the applied one in dynamic
 * properties, so every switch maps from the designed value rather than from an already mapped one.
 * Icon labels keep their icon name, designed colour and size as properties, so a walk or a rescale
 * can render them again.
 */
#include "ui/theme_walk.h"

#include "platform/numeric.h"
#include "ui/interface_scale.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/widgets/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pq {

namespace {

// ---- Style sheet colours ----

std::optional<int> Channel(QString part, bool isAlpha)
{
    // Percentages scale 0–100 to 0–255 and whole numbers are clamped, so "300" gives 255; a
    // fraction such as "0.5" passes only as an alpha, where it is scaled by 255.
    part = part.trimmed();
    bool ok = false;
    if (part.endsWith(QLatin1Char('%'))) {
        const double percent = part.chopped(1).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return std::clamp(platform::Round(percent * 2.55), 0, 255);
    }
    const int value = part.toInt(&ok);
    if (ok)
        return std::clamp(value, 0, 255);
    const double fraction = part.toDouble(&ok);
    if (ok && isAlpha)
        return std::clamp(platform::Round(fraction * 255), 0, 255);
    return std::nullopt;
}

std::optional<QRgb> ParseCssColor(const QString& token)
{
    // Lower-cased first, so "#FFF", "White" and "RGBA(" match the checks below.
    const QString t = token.trimmed().toLower();
    if (t == QLatin1String("white"))
        return 0xFFFFFFFFu;
    if (t == QLatin1String("black"))
        return 0xFF000000u;
    if (t.startsWith(QLatin1Char('#'))) {
        const QString hex = t.mid(1);
        bool ok = false;
        const uint value = hex.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        if (hex.size() == 3) {
            // Each nibble times 17 widens a short form: #f80 gives 15·17=255, 8·17=136 and 0, that
            // is rgb(255, 136, 0). Lengths other than 3, 6 and 8 are refused.
            const uint r = (value >> 8) & 0xF, g = (value >> 4) & 0xF, b = value & 0xF;
            return qRgb(int(r * 17), int(g * 17), int(b * 17));
        }
        if (hex.size() == 6)
            return 0xFF000000u | value;
        if (hex.size() == 8)
            return value; // #AARRGGBB
        return std::nullopt;
    }
    const qsizetype open = t.indexOf(QLatin1Char('('));
    if (open < 0 || !t.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const QString function = t.left(open).trimmed();
    // Takes the text between the first '(' and the final ')', then splits it at the commas.
    const QStringList parts = t.mid(open + 1, t.size() - open - 2).split(QLatin1Char(','));
    const bool rgba = function == QLatin1String("rgba");
    if ((!rgba && function != QLatin1String("rgb")) || parts.size() != (rgba ? 4 : 3))
        return std::nullopt;
    std::optional<int> c[4] = {Channel(parts[0], false), Channel(parts[1], false), Channel(parts[2], false),
                               rgba ? Channel(parts[3], true) : std::optional<int>(255)};
    for (const auto& v : c)
        if (!v)
            return std::nullopt;
    return qRgba(*c[0], *c[1], *c[2], *c[3]);
}

QString CssColorText(QRgb color)
{
    // Opaque colours come back as #rrggbb; others as rgba() with an alpha from 0 to 255, the scale
    // Channel reads for whole numbers.
    if (qAlpha(color) == 255)
        return QColor::fromRgb(color).name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(qRed(color))
        .arg(qGreen(color))
        .arg(qBlue(color))
        .arg(qAlpha(color));
}

QString MapColorTokens(const QString& value, bool text, bool toLight)
{
    // Matches hex forms of 3 to 8 digits, rgb()/rgba() up to the first ')', and the words white
    // and black.
    static const QRegularExpression kColorToken(
        QStringLiteral(R"(#[0-9a-fA-F]{3,8}\b|\brgba?\s*\([^)]*\)|\b(?:white|black)\b)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = kColorToken.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The text between tokens is copied unchanged.
        out += QStringView(value).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const std::optional<QRgb> color = ParseCssColor(m.captured());
        if (!color) {
            out += m.captured();
            continue;
        }
        const QRgb mapped = text ? MapThemeTextColor(*color, toLight) : MapThemeColor(*color, toLight);
        // A colour the mapping leaves alone keeps its original spelling, so an unaffected sheet
        // comes out equal to the input.
        out += mapped == *color ? m.captured() : CssColorText(mapped);
    }
    out += QStringView(value).mid(last);
    return out;
}

// A block's fill of one opaque colour that both modes share (the accent
// blue under a selected row): the text on it keeps its designed colour,
// which was chosen to read on that fill.
bool FillKept(const QStringList& pieces, bool selection, bool toLight)
{
    for (const QString& piece : pieces) {
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        // Only the first declaration of the fill property decides, since the loop returns there.
        const QString property = piece.left(colon).trimmed().toLower();
        const bool fill = selection ? property == QLatin1String("selection-background-color")
                                    : property == QLatin1String("background")
                                          || property == QLatin1String("background-color");
        if (colon < 0 || !fill)
            continue;
        const std::optional<QRgb> color = ParseCssColor(piece.mid(colon + 1));
        // Only an opaque fill that the mapping leaves unchanged counts; a translucent fill or a
        // mapped one lets the text colour be mapped.
        return color && qAlpha(*color) == 255 && MapThemeColor(*color, toLight) == *color;
    }
    return false;
}

QString MapDeclarations(const QString& declarations, bool toLight)
{
    QString out;
    const QStringList pieces = declarations.split(QLatin1Char(';'));
    // Both checks scan the whole block before the loop, so a color declared before its background
    // is still kept.
    const bool textKept = FillKept(pieces, false, toLight);
    const bool selectionKept = FillKept(pieces, true, toLight);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        const qsizetype colon = piece.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            out += piece;
        } else {
            const QString property = piece.left(colon).trimmed().toLower();
            const bool isText = property == QLatin1String("color");
            const bool isSelection = property == QLatin1String("selection-color");
            if ((isText && textKept) || (isSelection && selectionKept))
                out += piece;
            else
                out += piece.left(colon + 1) + MapColorTokens(piece.mid(colon + 1), isText || isSelection, toLight);
        }
        // Pieces are joined with ';' again as they were split, so a trailing semicolon survives.
        if (i + 1 < pieces.size())
            out += QLatin1Char(';');
    }
    return out;
}

// ---- Records of designed values ----

// The value a property should have in the mode asked for, from the record
// of its designed value; the record is made or renewed on the way.
template <typename T, typename Map>
T ThemedValue(QObject* o, const char* prefix, const T& current, bool toLight, Map map)
{
    // Four properties per prefix: the designed value, its mode, the applied value and the mode of
    // that walk.
    const QByteArray designedKey = QByteArray(prefix) + "Designed";
    const QByteArray designedLightKey = QByteArray(prefix) + "DesignedLight";
    const QByteArray appliedKey = QByteArray(prefix) + "Applied";
    const QByteArray appliedLightKey = QByteArray(prefix) + "AppliedLight";

    const QVariant record = o->property(designedKey.constData());
    T designed = current;
    bool designedLight = false;
    if (record.isValid()) {
        // An applied value equal to the current one means nothing changed it since the last walk,
        // so the recorded design stands.
        if (o->property(appliedKey.constData()).template value<T>() == current) {
            designed = record.template value<T>();
            designedLight = o->property(designedLightKey.constData()).toBool();
        } else {
            // Code set a new value since the last walk, in the mode of
            // that walk.
            designedLight = o->property(appliedLightKey.constData()).toBool();
        }
    }
    // A sheet designed in dark, walked to light, is mapped; walked back to dark, designedLight
    // equals toLight and the designed text returns unmapped, so colours do not drift over repeated
    // switches.
    const T result = designedLight == toLight ? designed : map(designed, toLight);
    o->setProperty(designedKey.constData(), QVariant::fromValue(designed));
    o->setProperty(designedLightKey.constData(), designedLight);
    o->setProperty(appliedKey.constData(), QVariant::fromValue(result));
    o->setProperty(appliedLightKey.constData(), toLight);
    return result;
}

void WalkWidget(QWidget* w, bool toLight)
{
    const QString sheet = w->styleSheet();
    // A widget with an empty sheet but an earlier record is still walked, so the record follows
    // code that cleared its sheet; widgets marked as a style book keep their sheet.
    if (!IsStyleBook(w) && (!sheet.isEmpty() || w->property("_pqSheetDesigned").isValid())) {
        const QString themed = ThemedValue(w, "_pqSheet", sheet, toLight, MapStyleSheetColors);
        // The sheet is set only when it changes, which avoids a needless re-polish.
        if (themed != sheet)
            w->setStyleSheet(themed);
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString icon = label->property("_pqIcon").toString();
        if (!icon.isEmpty()) {
            const QRgb designed = label->property("_pqIconColor").toUInt();
            // The designed icon colour is the dark one; only the light mode maps it.
            const QRgb color = toLight ? MapThemeTextColor(designed, true) : designed;
            label->setPixmap(RenderIcon(icon, QColor::fromRgba(color), IconLabelPixels(label),
                                        label->devicePixelRatioF()));
        }
    }
    // Painted widgets read CurrentPalette when they paint, so each one is asked to repaint.
    w->update();
}

void Walk(QObject* o, bool toLight, const std::function<bool(const QObject*)>& skip)
{
    // A skipped object ends the walk for its whole subtree.
    if (skip && skip(o))
        return;
    if (auto* w = qobject_cast<QWidget*>(o))
        WalkWidget(w, toLight);
    const QObjectList children = o->children();
    // Only widget children are followed; other child objects are not visited.
    for (QObject* child : children)
        if (child->isWidgetType())
            Walk(child, toLight, skip);
}

} // namespace

QString MapStyleSheetColors(const QString& sheet, bool toLight)
{
    // A sheet without braces is a bare declaration list, as set on a single widget.
    if (!sheet.contains(QLatin1Char('{')))
        return MapDeclarations(sheet, toLight);
    QString out;
    qsizetype at = 0;
    while (at < sheet.size()) {
        const qsizetype open = sheet.indexOf(QLatin1Char('{'), at);
        if (open < 0) {
            out += QStringView(sheet).mid(at);
            break;
        }
        out += QStringView(sheet).mid(at, open + 1 - at);
        qsizetype close = sheet.indexOf(QLatin1Char('}'), open + 1);
        // A block that is never closed runs to the end of the sheet and gets no '}' added.
        if (close < 0)
            close = sheet.size();
        out += MapDeclarations(sheet.mid(open + 1, close - open - 1), toLight);
        if (close < sheet.size())
            out += QLatin1Char('}');
        at = close + 1;
    }
    return out;
}

void SetIconLabel(QLabel* label, const QString& iconName, const QColor& designedColor, int size)
{
    label->setProperty("_pqIcon", iconName);
    // The designed colour is stored so that a walk or a rescale can derive the colour for the
    // current mode.
    label->setProperty("_pqIconColor", uint(designedColor.rgba()));
    label->setProperty("_pqIconSize", size);
    const QRgb color = ThemedTextColor(designedColor.rgba());
    label->setPixmap(RenderIcon(iconName, QColor::fromRgba(color), IconLabelPixels(label), label->devicePixelRatioF()));
}

int IconLabelPixels(const QLabel* label)
{
    // The designed size is scaled by the widget's scale, with at least one pixel: 16 at a scale of
    // 1.5 gives 24.
    return std::max(1, platform::Round(label->property("_pqIconSize").toInt() * WidgetScale(label)));
}

void RescaleIconLabel(QLabel* label)
{
    const QString icon = label->property("_pqIcon").toString();
    // Labels never given an icon through SetIconLabel are left alone.
    if (icon.isEmpty())
        return;
    const QRgb color = ThemedTextColor(QRgb(label->property("_pqIconColor").toUInt()));
    label->setPixmap(RenderIcon(icon, QColor::fromRgba(color), IconLabelPixels(label), label->devicePixelRatioF()));
}

void MarkStyleBook(QWidget* widget)
{
    widget->setProperty("_pqStyleBook", true);
}

bool IsStyleBook(const QWidget* widget)
{
    return widget->property("_pqStyleBook").toBool();
}

void SetAccentFill(QPushButton* button, int radius)
{
    // Built from the designed palette and marked as a style book, so walks do not remap it and the
    // white caption stays on the accent blue in both modes.
    const UiPalette& p = DarkPalette();
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none;"
                                         " border-radius: %4px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(CssColor(p.accentFill), CssColor(p.accentFillHover), CssColor(p.accentFillPressed))
                              .arg(radius));
    MarkStyleBook(button);
}

void WalkThemeColors(QObject* root, bool toLight, const std::function<bool(const QObject*)>& skip)
{
    // A null root is ignored.
    if (root)
        Walk(root, toLight, skip);
}

} // namespace pq

/*
 * Turns script text into ScriptCommand values for the engine. The text is split into lines at CR
 * LF, CR or LF, and each line is trimmed. Blank lines and lines starting with # are dropped; the
 * rest are tokenised and matched by keyword in ReadCommand, whose reader for that kind fills the
 * command or its details. Problems go into ParsedScript::errors as "Line N: ...", where N is the
 * same 1-based line number the engine reports at run time. A reader can add an error and still
 * keep the command, as FRAME does for a bad colour, so one line may give both.
 */
#include "scripting/script_parser.h"

#include "scripting/script_effects.h"
#include "scripting/script_lexer.h"

#include <algorithm>
#include <limits>

namespace pq {
namespace {

// Collects the errors of one line, each with its number in front.
class LineErrors {
public:
    // Holds a reference to the caller's list, so it must not outlive the ParsedScript it writes
    // into.
    LineErrors(int line, QStringList& errors) : line_(line), errors_(errors) {}
    void add(const QString& text) { errors_ << QStringLiteral("Line ") + QString::number(line_) + QStringLiteral(": ") + text; }
    // A message with a token in double quotes after it.
    void add(const char* text, const QString& token) { add(QLatin1String(text) + QStringLiteral(" \"") + token + u'"'); }

private:
    int line_;
    QStringList& errors_;
};

bool Is(const QString& token, const char* word)
{
    // Case-insensitive, so ON, On and on all match.
    return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

int IntegerOr(const QString& token, int fallback)
{
    // An unreadable number gives the reader's default instead of an error.
    return ReadScriptInteger(token).value_or(fallback);
}

float RealOr(const QString& token, float fallback)
{
    const std::optional<double> value = ReadScriptReal(token);
    if (!value)
        return fallback;
    // The clamp keeps a large value finite: 1e300 becomes the largest float rather than infinity.
    return float(std::clamp(*value, -double(std::numeric_limits<float>::max()),
                            double(std::numeric_limits<float>::max())));
}

// Each reader fills the command, or the details of a rarer kind, from the
// tokens (token 0 is the keyword) and returns false when the line gives no
// command.

bool ReadEffect(const QStringList& t, ScriptCommand& c, LineErrors& errors)
{
    // Seven tokens: the keyword, the effect id and P1..P5, with any extra tokens ignored. A bad
    // parameter becomes 0 without an error, while an unknown id drops the line.
    if (t.size() < 7) {
        errors.add(QStringLiteral("EFFECT requires 6 arguments (id P1 P2 P3 P4 P5)"));
        return false;
    }
    c.effectNumber = ParseEffectId(t[1]);
    if (c.effectNumber < 0) {
        errors.add("Unknown effect", t[1]);
        return false;
    }
    c.p1 = IntegerOr(t[2], 0);
    c.p2 = IntegerOr(t[3], 0);
    c.p3 = IntegerOr(t[4], 0);
    c.p4 = IntegerOr(t[5], 0);
    c.p5 = IntegerOr(t[6], 0);
    return true;
}

bool ReadSlot(const QStringList& t, ScriptCommand& c, LineErrors& errors, const char* keyword)
{
    if (t.size() < 2) {
        errors.add(QLatin1String(keyword) + QLatin1String(" requires a slot name"));
        return false;
    }
    // Lowercased, so SAVE Temp and LOAD TEMP use one slot; tokens after the name are ignored.
    c.editDetails().setStrings(t[1].toLower());
    return true;
}

bool ReadBlend(const QStringList& t, ScriptCommandDetails& d, LineErrors& errors)
{
    if (t.size() < 3) {
        errors.add(QStringLiteral("BLEND requires at least slot and opacity"));
        return false;
    }
    d.setStrings(t[1].toLower());
    // Opacity is written in per cent and stored as 0..1: 75 gives 0.75, 150 is clamped to 1, and
    // an unreadable value gives 0.5. Without a mode the blend is plain source-over.
    d.blendOpacity = std::clamp(RealOr(t[2], 50.0f) / 100.0f, 0.0f, 1.0f);
    d.blendMode = t.size() > 3 ? ParseBlendMode(t[3]) : gfx::BlendMode::SrcOver;
    return true;
}

bool ReadTexture(const QStringList& t, ScriptCommandDetails& d)
{
    // The item number is optional. Strength and scale are read only as a pair after it, so
    // "TEXTURE #2 70 1.5" sets all three, while a single number after the item sets neither.
    qsizetype pos = 1;
    if (t.size() > 1)
        if (const std::optional<int> item = ParseItemNumber(t[1])) {
            d.textureIndex = *item;
            pos = 2;
        }
    if (t.size() >= pos + 2) {
        // Unreadable values become -1, for which the engine uses the window's settings.
        d.textureStrength = IntegerOr(t[pos], -1);
        d.textureScale = RealOr(t[pos + 1], -1.0f);
    }
    return true;
}

bool ReadImageFrame(const QStringList& t, ScriptCommandDetails& d, LineErrors& errors)
{
    qsizetype pos = 1;
    if (t.size() > 1)
        if (const std::optional<int> item = ParseItemNumber(t[1])) {
            d.frameIndex = *item;
            pos = 2;
        }
    // Size, then colour, both optional. A bad colour is reported, but the frame is kept with its
    // default colour.
    if (t.size() > pos)
        d.frameSize = IntegerOr(t[pos], -1);
    if (t.size() > pos + 1) {
        if (const std::optional<QRgb> color = ParseHexColor(t[pos + 1]))
            d.frameColor = *color;
        else
            errors.add("Invalid hex color", t[pos + 1]);
    }
    return true;
}

bool ReadBrushOption(const QString& token, ScriptCommandDetails& d)
{
    if (!token.startsWith(QLatin1String("brush="), Qt::CaseInsensitive))
        return false;
    // mid(6) drops the six characters of "brush=". An unreadable number gives 40, which the engine
    // later clamps to 10..200.
    d.frameBrushSize = IntegerOr(token.mid(6), 40);
    return true;
}

bool ReadBrushstrokesFrame(const QStringList& t, ScriptCommandDetails& d, LineErrors& errors)
{
    // Token 1 is the word brushstrokes, so token 2 is the width (60 when unreadable), token 3 a
    // brush= option or a colour, and token 4 only a brush= option. E.g. "FRAME brushstrokes 80
    // brush=30" gives width 80, brush 30 and no colour.
    d.brushstrokesFrame = true;
    if (t.size() > 2)
        d.frameSize = IntegerOr(t[2], 60);
    if (t.size() > 3 && !ReadBrushOption(t[3], d)) {
        if (const std::optional<QRgb> color = ParseHexColor(t[3]))
            d.frameColor = *color;
        else
            errors.add("Invalid color or option", t[3]);
    }
    if (t.size() > 4 && !ReadBrushOption(t[4], d))
        errors.add("Unknown option", t[4]);
    return true;
}

bool ReadText(const QStringList& t, ScriptCommandDetails& d, LineErrors& errors)
{
    if (t.size() < 4) {
        errors.add(QStringLiteral("TEXT requires at least x, y, and a string"));
        return false;
    }
    // Token 3 is the text itself, and options start at token 4. Unknown keys and an unreadable
    // COLOR are passed over without an error, and SHADOW is on only for the value on.
    const ScriptCoordinate x = ParseCoordinate(t[1]);
    const ScriptCoordinate y = ParseCoordinate(t[2]);
    d.textX = x.value;
    d.textXPercent = x.percent;
    d.textY = y.value;
    d.textYPercent = y.percent;
    QString font, style;
    for (qsizetype i = 4; i < t.size(); ++i) {
        const ScriptOption option = SplitOption(t[i]);
        if (option.key == QLatin1String("SIZE")) {
            d.textSizeOverride = RealOr(option.value, 0.0f);
        } else if (option.key == QLatin1String("COLOR")) {
            if (const std::optional<QRgb> color = ParseHexColor(option.value))
                d.textColorOverride = *color;
        } else if (option.key == QLatin1String("FONT")) {
            font = option.value;
        } else if (option.key == QLatin1String("STYLE")) {
            style = option.value;
        } else if (option.key == QLatin1String("SHADOW")) {
            d.textShadowOverride = Is(option.value, "on") ? 1 : 0;
        }
    }
    // The strings are stored together after the loop, once FONT and STYLE have been read from any
    // position.
    d.setStrings(t[3], font, style);
    return true;
}

bool ReadFont(const QStringList& t, ScriptCommandDetails& d, LineErrors& errors)
{
    if (t.size() < 3) {
        errors.add(QStringLiteral("FONT requires at least name and size"));
        return false;
    }
    // The style in token 3 is optional, and an unreadable size becomes 24.
    d.setStrings(t[1], t.size() > 3 ? t[3] : QString());
    d.fontSize = RealOr(t[2], 24.0f);
    if (t.size() > 4) {
        if (const std::optional<QRgb> color = ParseHexColor(t[4]))
            d.fontColor = *color;
        else
            errors.add("Invalid hex color", t[4]);
    }
    return true;
}

bool ReadResize(const QStringList& t, ScriptCommandDetails& d, LineErrors& errors)
{
    if (t.size() < 3) {
        errors.add(QStringLiteral("RESIZE requires width and height"));
        return false;
    }
    const ScriptCoordinate w = ParseCoordinate(t[1]);
    const ScriptCoordinate h = ParseCoordinate(t[2]);
    // The negated comparison also turns away NaN, which a plain <= 0 test would let through.
    if (!(w.value > 0.0f) || !(h.value > 0.0f)) {
        errors.add(QStringLiteral("RESIZE dimensions must be positive"));
        return false;
    }
    d.resizeW = w.value;
    d.resizeWPercent = w.percent;
    d.resizeH = h.value;
    d.resizeHPercent = h.percent;
    return true;
}

bool ReadContour(const QStringList& t, ScriptCommand& c)
{
    // The colour is set to opaque black even with contours off. p1 becomes 1 only for on, and a
    // colour is taken only from a third token that parses.
    QRgb& color = c.editDetails().contourColor;
    color = 0xFF000000;
    if (t.size() > 1 && Is(t[1], "on")) {
        c.p1 = 1;
        if (t.size() > 2)
            if (const std::optional<QRgb> given = ParseHexColor(t[2]))
                color = *given;
    }
    return true;
}

bool ReadLutFile(const QStringList& t, ScriptCommandDetails& d, LineErrors& errors)
{
    if (t.size() < 2) {
        errors.add(QStringLiteral("LUT_FILE requires a file path"));
        return false;
    }
    // Tokens after the first are joined back with single blanks, so a path with spaces survives
    // tokenising. Then one surrounding pair of double quotes is removed.
    QString path = t[1].trimmed();
    for (qsizetype i = 2; i < t.size(); ++i)
        path += u' ' + t[i];
    if (path.size() > 1 && path.startsWith(u'"') && path.endsWith(u'"'))
        path = path.mid(1, path.size() - 2);
    d.setStrings(path);
    return true;
}

// Fills the command of one non-empty line; false when it gives none.
bool ReadCommand(const QStringList& t, ScriptCommand& c, LineErrors& errors)
{
    using Kind = ScriptCommandKind;
    // Upper-casing the first token makes keywords case-insensitive. CLEAR and NOCLEAR share one
    // kind and differ only in p1.
    const QString keyword = t[0].toUpper();
    static const struct {
        const char* keyword;
        Kind kind;
    } kKeywords[] = {
        {"EFFECT", Kind::Effect}, {"SAVE", Kind::Save},       {"LOAD", Kind::Load},
        {"SWAP", Kind::Swap},     {"RESET", Kind::Reset},     {"BLEND", Kind::Blend},
        {"TEXTURE", Kind::Texture}, {"FRAME", Kind::Frame},   {"TEXT", Kind::Text},
        {"FONT", Kind::Font},     {"RESIZE", Kind::Resize},   {"CLEAR", Kind::Clear},
        {"NOCLEAR", Kind::Clear}, {"CONTOUR", Kind::Contour}, {"LUT_FILE", Kind::LutFile},
        {"LUT_EMBEDDED", Kind::LutEmbedded}, {"ENHANCE", Kind::Enhance},
    };
    const auto found = std::find_if(std::begin(kKeywords), std::end(kKeywords),
                                     [&](const auto& k) { return keyword == QLatin1String(k.keyword); });
    if (found == std::end(kKeywords)) {
        errors.add("Unknown command", t[0]);
        return false;
    }
    c.kind = found->kind;
    switch (c.kind) {
    case Kind::Effect: return ReadEffect(t, c, errors);
    case Kind::Save: return ReadSlot(t, c, errors, "SAVE");
    case Kind::Load: return ReadSlot(t, c, errors, "LOAD");
    case Kind::Blend: return ReadBlend(t, c.editDetails(), errors);
    case Kind::Texture: return ReadTexture(t, c.editDetails());
    case Kind::Frame:
        if (t.size() > 1 && Is(t[1], "brushstrokes"))
            return ReadBrushstrokesFrame(t, c.editDetails(), errors);
        return ReadImageFrame(t, c.editDetails(), errors);
    case Kind::Text: return ReadText(t, c.editDetails(), errors);
    case Kind::Font: return ReadFont(t, c.editDetails(), errors);
    case Kind::Resize: return ReadResize(t, c.editDetails(), errors);
    case Kind::Clear: c.p1 = keyword == QLatin1String("CLEAR") ? 1 : 0; return true;
    case Kind::Contour: return ReadContour(t, c);
    case Kind::LutFile: return ReadLutFile(t, c.editDetails(), errors);
    // The name is everything after the keyword, joined back and trimmed; an empty name is not an
    // error here.
    case Kind::LutEmbedded: c.editDetails().setStrings(t.mid(1).join(u' ').trimmed()); return true;
    case Kind::Swap:
    case Kind::Reset:
    case Kind::Enhance: return true;
    }
    // Reached only for a value outside the enum's listed kinds.
    return true;
}

} // namespace

namespace {

bool IsLineSpace(QChar c)
{
    // Every control character counts as blank, along with the space.
    return c.unicode() <= 32;
}

// The line without the characters 0..32 at either end.
QStringView Trimmed(QStringView line)
{
    while (!line.isEmpty() && IsLineSpace(line.front()))
        line = line.mid(1);
    while (!line.isEmpty() && IsLineSpace(line.back()))
        line.chop(1);
    return line;
}

bool IsCommandLine(QStringView trimmed)
{
    // # starts a comment only as the first character after trimming.
    return !trimmed.isEmpty() && trimmed.front() != u'#';
}

// Calls f(line, index) for each line of the text, split at CR LF, CR or LF
// as SplitScriptLines does, without a list of them.
template <typename F>
void ForEachLine(QStringView text, F&& f)
{
    qsizetype start = 0;
    qsizetype index = 0;
    const qsizetype n = text.size();
    // E.g. "a\r\nb\n" gives (a,0) and (b,1): CR LF is one break, and no empty line follows a final
    // break. "a\n\nb" gives (a,0), ("",1), (b,2).
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        f(text.mid(start, i - start), index++);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is the final line.
    if (start < n)
        f(text.mid(start), index);
}

void ParseLine(QStringView raw, qsizetype index, ParsedScript& parsed)
{
    const QStringView line = Trimmed(raw);
    if (!IsCommandLine(line))
        return;
    ScriptCommand command;
    // 1-based, and clamped so that a text of more lines than INT_MAX cannot overflow the int line
    // number.
    command.lineNumber = int(std::min<qsizetype>(index + 1, std::numeric_limits<int>::max()));
    LineErrors errors(command.lineNumber, parsed.errors);
    // The line is copied to a QString only once it is known to be a command line.
    if (ReadCommand(TokenizeLine(line.toString()), command, errors))
        parsed.commands.push_back(std::move(command));
}

} // namespace

ParsedScript ParseScript(const QStringList& lines)
{
    ParsedScript parsed;
    // List index i is reported as line i + 1, as in ParseScriptText.
    for (qsizetype i = 0; i < lines.size(); ++i)
        ParseLine(lines[i], i, parsed);
    return parsed;
}

ParsedScript ParseScriptText(const QString& text)
{
    // Counted first, so that the commands are allocated once and not grown.
    qsizetype commandLines = 0;
    ForEachLine(text, [&](QStringView line, qsizetype) { commandLines += IsCommandLine(Trimmed(line)); });
    ParsedScript parsed;
    // Lines that later fail are counted too, so the reserve may exceed the final number of
    // commands.
    parsed.commands.reserve(size_t(commandLines));
    ForEachLine(text, [&](QStringView line, qsizetype index) { ParseLine(line, index, parsed); });
    return parsed;
}

} // namespace pq

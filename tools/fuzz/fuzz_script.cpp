// Scripts (.pqs): any bytes decode to text and parse without failing;
// every error names its line as "Line N: ...", N within the script and
// never smaller than the line of the error before it, and a script that
// parsed has a command for no more lines than it holds. The checks walk the
// text by hand: Qt's regular expressions refuse text with a lone surrogate,
// which a script may well hold.
#include "catalogue/effect_catalogue.h"
#include "scripting/script_parser.h"
#include "scripting/script_text.h"
#include "tools/fuzz/fuzz_support.h"
#include "tools/fuzz/fuzz_target.h"

#include <optional>

namespace {

// Lines of the text, split at CR LF, CR or LF; an empty text is one line.
qsizetype LineCount(const QString& text)
{
    qsizetype lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (text[i] == u'\r' || text[i] == u'\n')
            ++lines;
    }
    return lines;
}

bool IsAsciiSpace(QChar c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// N of an error that reads "Line N: " and then no blank, N > 0 written
// without leading zeros; nothing for any other text.
std::optional<long long> ErrorLine(const QString& error)
{
    const QString prefix = QStringLiteral("Line ");
    if (!error.startsWith(prefix))
        return std::nullopt;
    qsizetype i = prefix.size();
    const qsizetype digits = i;
    long long line = 0;
    while (i < error.size() && error[i] >= u'0' && error[i] <= u'9' && i - digits < 18)
        line = line * 10 + (error[i++].unicode() - u'0');
    if (i == digits || error[digits] == u'0' || error.mid(i, 2) != QStringLiteral(": ") || i + 2 >= error.size() ||
        IsAsciiSpace(error[i + 2]))
        return std::nullopt;
    return line;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::EnsureApplication();
    pq::InstallEffectCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = pq::DecodeScriptBytes(fuzz::Bytes(data, size));
    const qsizetype lines = LineCount(text);
    const pq::ParsedScript parsed = pq::ParseScriptText(text);
    long long previous = 0;
    for (const QString& error : parsed.errors) {
        const std::optional<long long> line = ErrorLine(error);
        fuzz::Require(line && *line >= previous && *line <= lines);
        previous = *line;
    }
    fuzz::Require(qsizetype(parsed.commands.size()) <= lines);
    // The same text parses to the same errors: the parser keeps no state.
    fuzz::Require(pq::ParseScriptText(text).errors == parsed.errors);
    return 0;
}

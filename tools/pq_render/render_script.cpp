/*
 * Serves the pq-render command line's script commands: reading a script from a file or from the
 * built-in set by a "builtin:" name, listing and printing built-ins, printing the reference,
 * checking a script and running one on a single image. RenderScriptFile parses the script, checks
 * the output format and decodes the input before it touches any engine state. It then installs a
 * HeadlessHost as engine host, runs the script engine on a worker thread and pumps the manual UI
 * bridge on this thread so the script's UI calls are served. It clears the engine host again
 * before reporting. Failures print to err with a "pq-render:" prefix and give exit code 1.
 */
#include "tools/pq_render/render_script.h"

#include "engine/repository/image_repository.h"
#include "engine/runtime/effect_run.h"
#include "engine/runtime/headless_host.h"
#include "gfx/codec.h"
#include "platform/run_context.h"
#include "platform/thread_start.h"
#include "platform/ui_bridge.h"
#include "scripting/headless_script_host.h"
#include "scripting/script_context.h"
#include "scripting/script_engine.h"
#include "scripting/script_library.h"
#include "scripting/script_reference.h"
#include "scripting/script_parser.h"
#include "scripting/script_text.h"

#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// Flushes so the message appears before any later output, and returns 1 so callers can hand it
// straight back as an exit code.
int Fail(FILE* err, const QString& message)
{
    std::fprintf(err, "pq-render: %s\n", message.toUtf8().constData());
    std::fflush(err);
    return 1;
}

// Reads and parses the script; prints why it cannot run.
std::optional<pq::ParsedScript> LoadScript(const QString& file, FILE* err)
{
    QString text, error;
    if (!ReadScriptSource(file, text, &error)) {
        Fail(err, QStringLiteral("cannot read '%1': %2").arg(file, error));
        return std::nullopt;
    }
    pq::ParsedScript parsed = pq::ParseScriptText(text);
    // Every line in errors is printed before ok() is checked, so lines reported for a script that
    // still parses as ok are shown and the script still runs.
    for (const QString& line : parsed.errors)
        std::fprintf(err, "%s\n", line.toUtf8().constData());
    std::fflush(err);
    if (!parsed.ok())
        return std::nullopt;
    return parsed;
}

// Writes the UTF-8 bytes with no newline added, unlike Fail; callers supply their own trailing
// newline.
void Print(FILE* out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
    std::fflush(out);
}

constexpr const char* kBuiltInPrefix = "builtin:";

} // namespace

// Text with the "builtin:" prefix names a built-in after underscores become spaces, e.g.
// "builtin:Soft_Glow" looks for the entry "Soft Glow"; any other text is read as a script file
// path.
bool ReadScriptSource(const QString& file, QString& text, QString* error)
{
    if (!file.startsWith(QLatin1String(kBuiltInPrefix)))
        return pq::ReadScriptFile(file, text, error);
    QString name = file.mid(int(std::strlen(kBuiltInPrefix)));
    name.replace(u'_', u' ');
    // The first entry whose name is exactly equal wins; the match is case-sensitive.
    for (const pq::ScriptEntry& entry : pq::LoadBuiltInScripts()) {
        if (entry.name == name) {
            text = entry.text;
            return true;
        }
    }
    // error may be null when the caller needs only the result.
    if (error)
        *error = QStringLiteral("no built-in script of that name (see --list-scripts)");
    return false;
}

int ListBuiltInScripts(FILE* out)
{
    QString names;
    // One name per line, each followed by a newline, in the order LoadBuiltInScripts gives them.
    for (const pq::ScriptEntry& entry : pq::LoadBuiltInScripts())
        names += entry.name + u'\n';
    Print(out, names);
    return 0;
}

int PrintBuiltInScript(const QString& name, FILE* out, FILE* err)
{
    QString text, error;
    // Goes through ReadScriptSource with the prefix added, so the name takes underscores for
    // spaces just as a "builtin:" argument does.
    if (!ReadScriptSource(QLatin1String(kBuiltInPrefix) + name, text, &error))
        return Fail(err, QStringLiteral("'%1': %2").arg(name, error));
    if (!text.endsWith(u'\n'))
        text += u'\n';
    Print(out, text);
    return 0;
}

int PrintScriptReference(FILE* out)
{
    Print(out, pq::BuildHelpText().text() + u'\n');
    return 0;
}

int CheckScriptFile(const QString& file, FILE* err)
{
    return LoadScript(file, err) ? 0 : 1;
}

int RenderScriptFile(const QString& file, const QString& input, const QString& output,
                     std::optional<uint32_t> seed, FILE* err)
{
    const std::optional<pq::ParsedScript> script = LoadScript(file, err);
    if (!script)
        return 1;
    // The output format is checked before the input is decoded, so a bad output name fails without
    // reading the photo.
    const gfx::ImageFormat format = gfx::FormatFromExtension(output);
    if (format != gfx::ImageFormat::Jpeg && format != gfx::ImageFormat::Png && format != gfx::ImageFormat::WebP &&
        format != gfx::ImageFormat::Bmp)
        return Fail(err, QStringLiteral("cannot write '%1': use .png, .jpg, .webp or .bmp").arg(output));
    QString error;
    const gfx::Image photo = gfx::DecodeFile(input, &error);
    if (photo.isNull())
        return Fail(err, QStringLiteral("cannot read '%1': %2").arg(input, error));
    // Only a ManualUiBridge can be pumped from here while the worker runs, so any other bridge
    // ends the run.
    auto* bridge = dynamic_cast<platform::ManualUiBridge*>(&platform::CurrentUiBridge());
    if (!bridge)
        return Fail(err, QStringLiteral("no UI bridge to serve the script's calls"));

    // A freshly started program: the photo as source and result, erase
    // background on, contours off, the first built-in LUT, the start-up
    // texture and frame.
    pq::HeadlessHost host;
    host.source = photo;
    host.result = photo;
    host.lut.initEmbeddedLUTs();
    pq::HeadlessScriptHost scriptHost(host);
    pq::ScriptContextChoices choices;
    choices.storedTexture = pq::StartupTexture(pq::Repository());
    const pq::ScriptContext context = pq::BuildScriptContext(pq::Repository(), choices);
    pq::SetEngineHost(&host);

    const std::shared_ptr<pq::EffectRunContext> run = pq::EffectRunContext::begin(false);
    // A given seed fixes the run's random numbers, so the same script, input and seed repeat the
    // same picture.
    if (seed)
        run->rng.setSeed(*seed);
    pq::ScriptRunResult result;
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        // The worker writes result before setting done; this thread reads result only after join,
        // so it never sees a half-written result.
        worker = platform::StartThread([&] {
            platform::ScopedRunContext scope(run.get());
            pq::ScriptEngine engine(scriptHost);
            result = engine.run(script->commands, photo, photo, context);
            done = true;
        });
    } catch (const std::system_error&) {
        // The engine host was already set, so it is cleared before this early return as well.
        pq::SetEngineHost(nullptr);
        return Fail(err, QString::fromLatin1(platform::kCannotStartWorker));
    }
    // Each pump waits at most 200 ms, and the outer loop keeps pumping until the worker reports
    // done.
    while (!done)
        bridge->pumpUntil([&] { return done.load(); }, 200);
    worker.join();
    // One more pump after join serves UI calls the worker posted just before it ended.
    bridge->pump();
    pq::SetEngineHost(nullptr);

    if (!result.ok()) {
        std::fprintf(err, "%s\n", result.error.toUtf8().constData());
        std::fflush(err);
        return 1;
    }
    // 80 is the quality handed to the encoder for the format chosen from the output name.
    if (!gfx::EncodeToFile(result.result, output, format, 80, &error))
        return Fail(err, QStringLiteral("cannot write '%1': %2").arg(output, error));
    return 0;
}

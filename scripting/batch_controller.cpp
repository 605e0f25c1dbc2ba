/*
 * Drives a batch of image files through load, process and save, one file at a time, using the
 * injected ports. Every port answer and every stepFinished becomes an event through post(), which
 * runs events in order and never nested, so a port that answers inside its own call does not
 * re-enter the controller mid-stage. Each stage bumps ticket_, and each answer carries the ticket
 * it was issued with; an answer whose ticket or stage no longer matches is dropped. beginFile,
 * loaded, stepEnded and saved lead to next(), and failures go through skip(), which records the
 * file and then calls next().
 */
#include "scripting/batch_controller.h"

#include "scripting/batch_naming.h"

#include <QFileInfo>

namespace pq {

BatchController::BatchController(BatchPorts ports) : ports_(std::move(ports)) {}

// Replaces each placeholder in turn, scanning on from just past the inserted value, so a value
// containing %d or %s is never filled itself. For example, "%d of %d" with {"3","7"} gives "3 of
// 7". Extra values are ignored, and extra placeholders stay as written.
QString BatchController::Fill(QString text, const QStringList& values)
{
    qsizetype from = 0;
    for (const QString& value : values) {
        qsizetype at = from;
        while (at + 1 < text.size() && !(text[at] == u'%' && (text[at + 1] == u'd' || text[at + 1] == u's')))
            ++at;
        if (at + 1 >= text.size())
            break;
        text.replace(at, 2, value);
        from = at + value.size();
    }
    return text;
}

QString BatchController::tr(const char* key) const
{
    const QString english = QString::fromUtf8(key);
    return ports_.translate ? ports_.translate(english) : english;
}

// The first caller drains the queue, including events that running events post; a nested call only
// queues. The event is moved out before it runs, because running it may push onto events_.
void BatchController::post(std::function<void()> event)
{
    events_.push_back(std::move(event));
    if (draining_)
        return;
    draining_ = true;
    while (!events_.empty()) {
        const std::function<void()> next = std::move(events_.front());
        events_.pop_front();
        next();
    }
    draining_ = false;
}

bool BatchController::start(const QStringList& files)
{
    if (running_ || files.isEmpty())
        return false;
    // Every per-batch field is reset here, so a controller can run one batch after another.
    files_ = files;
    outputs_ = BatchOutputFileNames(files);
    failures_.clear();
    index_ = 0;
    processed_ = 0;
    cancelRequested_ = false;
    running_ = true;
    post([this] { beginFile(); });
    return true;
}

void BatchController::cancel()
{
    // This only sets a flag; next() reads it once the current file has ended.
    if (running_)
        cancelRequested_ = true;
}

void BatchController::stepFinished(const BatchStepEnd& end)
{
    if (stage_ != Stage::Stepping)
        return;
    // The ticket is captured now. If the batch moves on before the event runs, the ticket differs
    // and this end is ignored.
    const unsigned ticket = ticket_;
    post([this, end, ticket] {
        if (ticket == ticket_ && stage_ == Stage::Stepping)
            stepEnded(end);
    });
}

QString BatchController::fileName() const
{
    return QFileInfo(files_[index_]).fileName();
}

void BatchController::beginFile()
{
    if (ports_.showProgress)
        ports_.showProgress(
            Fill(tr("Processing image %d of %d..."), {QString::number(index_ + 1), QString::number(files_.size())}));
    stage_ = Stage::Loading;
    // A new ticket marks this load, so an answer left over from an earlier stage fails the check.
    const unsigned ticket = ++ticket_;
    ports_.load(files_[index_], [this, ticket](const QString& error) {
        post([this, ticket, error] {
            if (ticket == ticket_ && stage_ == Stage::Loading)
                loaded(error);
        });
    });
}

void BatchController::loaded(const QString& error)
{
    if (!error.isEmpty()) {
        // The loader's own words, as a notice; the file is skipped.
        if (ports_.showNotice)
            ports_.showNotice(error);
        skip(error);
        return;
    }
    stage_ = Stage::Stepping;
    // The bump has no callback to carry it; stepFinished captures whatever ticket is current when
    // it is called.
    ++ticket_;
    ports_.startStep();
}

void BatchController::stepEnded(const BatchStepEnd& end)
{
    switch (end.outcome) {
    case BatchStepEnd::Outcome::Done:
        break;
    case BatchStepEnd::Outcome::Cancelled:
        skip(tr("Cancelled by user"));
        return;
    case BatchStepEnd::Outcome::Failed:
        skip(end.message);
        return;
    }
    stage_ = Stage::Saving;
    const unsigned ticket = ++ticket_;
    ports_.save(outputs_[index_], [this, ticket](const QString& error) {
        post([this, ticket, error] {
            if (ticket == ticket_ && stage_ == Stage::Saving)
                saved(error);
        });
    });
}

void BatchController::saved(const QString& error)
{
    if (!error.isEmpty()) {
        // As a notice, like a load failure: a full disk must not hold an
        // unattended batch on a box at every file.
        if (ports_.showNotice)
            ports_.showNotice(Fill(tr("Error saving image \"%s\": %s"), {fileName(), error}));
        skip(error);
        return;
    }
    ++processed_;
    next();
}

void BatchController::skip(const QString& reason)
{
    // Each failure is listed as "file: reason" in the end message.
    failures_ << fileName() + QStringLiteral(": ") + reason;
    next();
}

void BatchController::next()
{
    stage_ = Stage::Idle;
    ++ticket_;
    // Cancel is checked before the index moves, so the batch ends after the current file whatever
    // that file's outcome.
    if (cancelRequested_ || ++index_ >= files_.size()) {
        finish();
        return;
    }
    beginFile();
}

void BatchController::finish()
{
    running_ = false;
    QString text = Fill(tr("Batch complete: %d of %d images processed."),
                        {QString::number(processed_), QString::number(files_.size())});
    for (const QString& failure : failures_)
        text += u'\n' + failure;
    // The overlay goes first; the end message is the batch's last word.
    if (ports_.finished)
        ports_.finished();
    if (ports_.showMessage)
        ports_.showMessage(text);
}

} // namespace pq

/*
 * Drives the preview pane from the document: it owns the PreviewPane, turns its mouse, wheel and
 * zoom-button signals into panning and zoom changes, and decides when ProcessEffect runs a
 * preview. Two timers share the work: timer_ ticks every 500 ms until readSliders succeeds and
 * then runs a preview, while debounce_ waits 1 s after a zoom or pan before calling request().
 * Each view change first calls supersede, which bumps the shared preview generation and resets the
 * percentage label. The pan origin lives in the shared previewX and previewY, the zoom in document
 * previewZoom.
 */
#include "workspace/preview_panel.h"

#include "catalogue/parameter_table.h"
#include "engine/runtime/effect_runtime.h"
#include "platform/numeric.h"
#include "platform/tick.h"
#include "ui/debug_log.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "workspace/document.h"
#include "workspace/effect_panel.h"
#include "workspace/preview_geometry.h"
#include "workspace/preview_pane.h"

#include <QLabel>

#include <algorithm>
#include <array>

namespace pq {

PreviewPanel::PreviewPanel(Document& document, EffectPanel& effects, QWidget* paneParent)
    : QObject(paneParent), document_(document), effects_(effects), pane_(new PreviewPane(document, paneParent))
{
    pane_->setObjectName(QStringLiteral("previewPane"));
    // Its empty look is the panel's plate colour.
    QImage placeholder(PreviewPane::kSize, PreviewPane::kSize, QImage::Format_ARGB32_Premultiplied);
    // The dark palette's frame whatever the theme; showEmpty later picks by theme.
    placeholder.fill(DarkPalette().frame);
    pane_->setBitmap(placeholder);
    timer_.setInterval(500);
    debounce_.setInterval(1000);
    debounce_.setSingleShot(true);
    // Wraps a member handler in GuardedCall with a context name, so timer and signal paths run
    // under the same guard.
    const auto guarded = [this](const char* context, void (PreviewPanel::*handler)()) {
        return [this, context, handler] { GuardedCall(context, [this, handler] { (this->*handler)(); }); };
    };
    connect(&timer_, &QTimer::timeout, this, guarded("previewTimerTick", &PreviewPanel::timerTick));
    connect(&debounce_, &QTimer::timeout, this, guarded("previewDebounceTick", &PreviewPanel::debounceTick));
    connect(pane_, &PreviewPane::mousePressed, this,
            [this](Qt::MouseButton, QPointF pos) { GuardedCall("previewPressed", [&] { pressed(pos); }); });
    connect(pane_, &PreviewPane::mouseMoved, this, [this](Qt::MouseButtons buttons, QPointF pos) {
        GuardedCall("previewDragged", [&] { dragged(buttons, pos); });
    });
    connect(pane_, &PreviewPane::mouseReleased, this, guarded("previewReleased", &PreviewPanel::released));
    connect(pane_, &PreviewPane::wheelTurned, this,
            [this](int delta) { GuardedCall("previewWheel", [&] { wheel(delta); }); });
    connect(pane_, &PreviewPane::zoomInClicked, this, [this] {
        GuardedCall("zoomPreviewIn", [this] { setZoom(PaneButtonZoom(document_.previewZoom.load(), true)); });
    });
    connect(pane_, &PreviewPane::zoomOutClicked, this, [this] {
        GuardedCall("zoomPreviewOut", [this] { setZoom(PaneButtonZoom(document_.previewZoom.load(), false)); });
    });
    connect(pane_, &PreviewPane::zoomResetClicked, this,
            [this] { GuardedCall("resetPreviewZoom", [this] { setZoom(1.0f); }); });
}

void PreviewPanel::schedule()
{
    // Enabling a running timer does not restart it.
    if (!timer_.isActive())
        timer_.start();
}

void PreviewPanel::request()
{
    // Nothing to preview without a result image or a selected effect; -1 means none.
    if (document_.resultImage.isNull() || document_.selectedEffect == -1)
        return;
    supersede();
    // A full run that is applying stops too; the preview that follows
    // does not answer to Cancel.
    document_.shared->cancel.request();
    schedule();
}

void PreviewPanel::startNow()
{
    const int number = document_.selectedEffect;
    if (document_.resultImage.isNull() || number < 0)
        return;
    // Unlike timerTick, it neither waits for the sliders nor stores their values in the parameter
    // table.
    const std::array<int, 5> v = effects_.sliderValues();
    ProcessEffect(number, v[0], v[1], v[2], v[3], v[4], true);
}

void PreviewPanel::supersede()
{
    // The generation bump marks any running preview as superseded; the label is hidden and reset
    // so its figure does not linger.
    document_.shared->previewGeneration.fetch_add(1);
    pane_->percentLabel->setVisible(false);
    pane_->percentLabel->setText(QStringLiteral("0%"));
    pane_->update();
}

void PreviewPanel::timerTick()
{
    // Stops for good without a source or while a brush applies; an empty brushApplying counts as
    // not applying.
    if (document_.sourceImage.isNull() || (brushApplying && brushApplying())) {
        timer_.stop();
        return;
    }
    // Only once the user has let go of the slider.
    std::array<int, 5> v{};
    if (!effects_.readSliders(v))
        return;
    // The values go into the effect's parameter entry, keys 1 to 5, before the run; a negative
    // effect number stops after that.
    timer_.stop();
    const int number = document_.selectedEffect;
    if (EffectParameters* entry = ParamsEntry(document_.params, number))
        for (int k = 1; k <= 5; ++k)
            entry->setValue(k, v[size_t(k - 1)]);
    if (number < 0)
        return;
    ProcessEffect(number, v[0], v[1], v[2], v[3], v[4], true);
}

void PreviewPanel::debounceTick()
{
    // The same conditions as request, plus the brush, are checked again when the wait ends.
    debounce_.stop();
    if ((brushApplying && brushApplying()) || document_.resultImage.isNull() || document_.selectedEffect == -1)
        return;
    request();
}

void PreviewPanel::showSource()
{
    const gfx::Image& source = document_.sourceImage;
    if (document_.resultImage.isNull() || source.isNull())
        return;
    EngineFields& shared = *document_.shared;
    const float zoom = document_.previewZoom.load();
    const QSize size = pane_->size();
    // The stored origin is clamped for the current zoom and written back, so a zoom that would
    // show past the image edge moves the view instead.
    const QPoint origin =
        ClampPaneOrigin(QPoint(shared.previewX.load(), shared.previewY.load()), source.size(), QSizeF(size), zoom);
    shared.previewX = origin.x();
    shared.previewY = origin.y();
    pane_->setBitmap(RenderPaneSource(source, origin, size, zoom));
}

void PreviewPanel::showNewDocument(int inset)
{
    const gfx::Image& image = document_.sourceImage;
    EngineFields& shared = *document_.shared;
    // Starts at the image centre less inset, never negative; showSource clamps it further for the
    // pane.
    shared.previewX = std::max(0, image.width() / 2 - inset);
    shared.previewY = std::max(0, image.height() / 2 - inset);
    document_.previewZoom = 1.0f;
    pane_->zoomPercentLabel->setText(QStringLiteral("100%"));
    supersede();
    showSource();
}

void PreviewPanel::showEmpty()
{
    if (!document_.resultImage.isNull())
        return;
    QImage empty(PreviewPane::kSize, PreviewPane::kSize, QImage::Format_ARGB32_Premultiplied);
    // Only while there is no result; the fill follows the current theme.
    empty.fill(QColor::fromRgba(gThemeMode == ThemeMode::Light ? 0xFFFFFFFFu : 0xFF314158u));
    pane_->setBitmap(empty);
}

// Shows the source at the new zoom at once and restarts debounce_, so quick clicks run one preview
// 1 s after the last; the label rounds, so 1.5 reads 150%.
void PreviewPanel::setZoom(float zoom)
{
    document_.previewZoom = zoom;
    supersede();
    showSource();
    debounce_.start();
    pane_->zoomPercentLabel->setText(QString::number(platform::Round(double(zoom) * 100.0)) + QStringLiteral("%"));
}

void PreviewPanel::pressed(QPointF pos)
{
    // Pressing the pane stops a full run and the running preview.
    document_.shared->cancel.request();
    supersede();
    timer_.stop();
    // Stopping timer_ keeps a pending slider preview from starting under the drag; lastPos_
    // anchors the pan.
    lastPos_ = pos;
}

void PreviewPanel::dragged(Qt::MouseButtons buttons, QPointF pos)
{
    const gfx::Image& source = document_.sourceImage;
    if (!(buttons & Qt::LeftButton) || document_.resultImage.isNull() || source.isNull())
        return;
    EngineFields& shared = *document_.shared;
    // Pans by the mouse movement since the last event, clamped inside the image at the current
    // zoom.
    const QPoint origin = PannedPaneOrigin(QPoint(shared.previewX.load(), shared.previewY.load()), pos - lastPos_,
                                           source.size(), QSizeF(pane_->size()), document_.previewZoom.load());
    shared.previewX = origin.x();
    shared.previewY = origin.y();
    lastPos_ = pos;
    supersede();
    showSource();
    const uint32_t now = platform::TickMs();
    // At most one cancel and debounce restart per 200 ms of dragging, so the preview runs between
    // 0.8 and 1 s after the last move.
    if (now - lastPanTime_ > 200) {
        lastPanTime_ = now;
        document_.shared->cancel.request();
        debounce_.start();
    }
}

void PreviewPanel::released()
{
    // A click without a pan previews again at once.
    if (!debounce_.isActive() && !timer_.isActive())
        timer_.start();
}

void PreviewPanel::wheel(int delta)
{
    if (document_.resultImage.isNull())
        return;
    // PaneWheelZoom maps the current zoom and delta to the new zoom.
    setZoom(PaneWheelZoom(document_.previewZoom.load(), delta));
}

} // namespace pq

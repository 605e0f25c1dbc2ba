/*
 * A tile selector for textures. Tiles come from images_, skipping null images, and tileTextures_
 * holds the same images by tile index. Strength (0 to 100) and scale (0.1 to 10) feed a preview
 * that draws the picture with the chosen texture. The choice and settings are read back from a
 * TextureChoice reference on construction and written to it by storeChoice.
 */
#include "panels/texture_selector.h"

#include "panels/number_box.h"
#include "panels/selector_style.h"
#include "panels/texture_preview.h"
#include "panels/tile_grid.h"
#include "platform/numeric.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 10.0;

} // namespace

// stored_ is held by reference, so the caller's TextureChoice must outlive the panel.
TextureSelector::TextureSelector(std::vector<NamedImage>& textures, Document::TextureChoice& stored,
                                 const gfx::Image& picture, QWidget* parent)
    : TileSelector(textures, QStringLiteral("textureSelector"), QSize(742, 500),
                   QStringLiteral("Click on your chosen texture"), parent),
      stored_(stored)
{
    strengthLabel = MakeSelectorLabel(QStringLiteral("strength"), this, "strengthLabel", QRect(40, 340, 150, 22));
    strengthBox = new NumberBox(this);
    strengthBox->setObjectName(QStringLiteral("strengthBox"));
    strengthBox->setRange(0, 100);
    strengthBox->setValue(50);
    strengthBox->setGeometry(40, 366, 100, 30);
    scaleLabel = MakeSelectorLabel(QStringLiteral("scale"), this, "scaleLabel", QRect(220, 340, 150, 22));
    scaleBox = new QDoubleSpinBox(this);
    scaleBox->setObjectName(QStringLiteral("scaleBox"));
    scaleBox->setRange(kMinScale, kMaxScale);
    scaleBox->setDecimals(2);
    scaleBox->setSingleStep(0.1);
    scaleBox->setValue(1.0);
    // With keyboard tracking off, valueChanged fires only when the text is committed; currentScale
    // reads the typed text to cover the time before that.
    scaleBox->setKeyboardTracking(false);
    scaleBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    scaleBox->setAlignment(Qt::AlignCenter);
    scaleBox->setGeometry(220, 366, 100, 30);
    // Click focus only: the boxes are reached by mouse, not by Tab.
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(strengthBox), static_cast<QAbstractSpinBox*>(scaleBox)})
        box->setFocusPolicy(Qt::ClickFocus);

    auto* previewGround = MakePreviewGround(this, QRect(492, 85, 210, 210));
    preview = new TexturePreview(previewGround);
    preview->move(5, 5);
    preview->setPicture(picture);

    loadCustomButton = MakeSelectorButton(QStringLiteral("Load custom texture"), this, "loadCustomButton",
                                          QRect(469, 310, 256, 37), "ghost");
    cancelButton = MakeSelectorButton(QStringLiteral("Cancel"), this, "cancelButton", QRect(386, 436, 120, 40), "ghost");
    applyButton = MakeSelectorButton(QStringLiteral("Apply texture"), this, "applyButton", QRect(526, 436, 190, 40),
                                     "primary");

    connect(strengthBox, &QSpinBox::valueChanged, this, &TextureSelector::refreshPreview);
    connect(scaleBox, &QDoubleSpinBox::valueChanged, this, &TextureSelector::refreshPreview);
    // The wheel factor multiplies the current scale; for example, 2.0 times 1.1 gives 2.2, and any
    // result is clamped to 0.1 to 10.
    connect(preview, &TexturePreview::scaleWheel, this, [this](double factor) {
        scaleBox->setValue(std::clamp(double(currentScale()) * factor, kMinScale, kMaxScale));
    });
    finishSetUp({strengthBox, scaleBox});
    loadTiles();
}

// Index i of tileTextures_ matches tile i because both skip the same null images. With no stored
// choice found, the second tile is picked when there are two or more, the first when there is one,
// and none (-1) when there are none.
void TextureSelector::loadTiles()
{
    std::vector<std::pair<QString, QImage>> shown;
    tileTextures_.clear();
    for (const NamedImage& entry : images_) {
        if (entry.image.isNull())
            continue;
        shown.emplace_back(entry.name, entry.image.qimage());
        tileTextures_.push_back(entry.image);
    }
    tiles->setTiles(shown, TileGrid::Fill::Repeat);
    if (!restoreChoice())
        selectTile(tiles->count() >= 2 ? 1 : (tiles->count() > 0 ? 0 : -1));
}

// Strength and scale are restored, with signals blocked, even when the stored name matches no
// tile. In that case it returns false and loadTiles picks its default tile with these values.
bool TextureSelector::restoreChoice()
{
    if (!stored_.settingsValid)
        return false;
    {
        const QSignalBlocker blockStrength(strengthBox);
        const QSignalBlocker blockScale(scaleBox);
        strengthBox->setValue(std::clamp(platform::Round(stored_.strength), 0, 100));
        scaleBox->setValue(std::clamp(double(stored_.scale), kMinScale, kMaxScale));
    }
    const int index = stored_.name.isEmpty() ? -1 : tiles->find(stored_.name);
    if (index < 0)
        return false;
    selectTile(index);
    tiles->scrollToTile(index);
    return true;
}

void TextureSelector::selectTile(int index)
{
    tiles->select(index);
    refreshPreview();
}

double TextureSelector::currentStrength() const
{
    const double strength = strengthBox->typedOrValue();
    return std::clamp(strength, 0.0, 100.0);
}

// Text that the box's locale can read counts before it is committed; otherwise the box's value is
// used. For example, typed "25" gives 10 after clamping.
float TextureSelector::currentScale() const
{
    bool ok = false;
    const double typed = scaleBox->locale().toDouble(scaleBox->text().trimmed(), &ok);
    const double scale = ok && std::isfinite(typed) ? typed : scaleBox->value();
    return float(std::clamp(scale, kMinScale, kMaxScale));
}

void TextureSelector::refreshPreview()
{
    previewTimer_.stop();
    const int index = tiles->selected();
    // With no tile selected, the preview gets a null texture.
    preview->setTexture(index >= 0 ? tileTextures_[size_t(index)] : gfx::Image(), currentStrength(), currentScale());
}

void TextureSelector::storeChoice()
{
    // The image is stored only when a tile is selected. Strength and scale are stored from the
    // boxes' values, not from their typed text.
    if (const int index = storeTile(stored_); index >= 0)
        stored_.image = tileTextures_[size_t(index)];
    stored_.strength = float(strengthBox->value());
    stored_.scale = float(scaleBox->value());
}

// textureChosen is emitted only when a tile is selected, with strength rounded to a whole number;
// closeRequested is emitted either way.
void TextureSelector::apply()
{
    if (!finish())
        return;
    const int index = tiles->selected();
    if (index >= 0)
        emit textureChosen(tileTextures_[size_t(index)], platform::Round(currentStrength()), currentScale());
    emit closeRequested();
}

} // namespace pq

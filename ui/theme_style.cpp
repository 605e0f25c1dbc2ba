/*
 * Builds the two colour palettes and the application-wide Qt style sheet from them. DarkPalette
 * holds the designed colours. LightPalette derives most of its entries from them through
 * MapThemeColor and MapThemeTextColor, and CurrentPalette picks one of the two by gThemeMode on
 * each call. MainStyleSheet fills a template of @name placeholders with a palette's colours, and
 * ThemeStyleSheet picks the palette from the resource name that ThemeStyleResourceName gives.
 * InterfaceFont and the arrow-style helpers supply the font and the sub-control rules used
 * alongside the sheet.
 */
#include "ui/theme_style.h"

#include "ui/theme.h"

#include <QStringList>

#include <stdexcept>

namespace pq {

const UiPalette& DarkPalette()
{
    // Built once, on the first call, and returned by reference. The entries are positional and the
    // trailing name on each line marks the field it fills, so adding or dropping one shifts every
    // later field. ghostHover is white at alpha 20 and buttonBorder is fully transparent; CssColor
    // writes both as rgba().
    static const UiPalette kPalette{
        QColor(0x31, 0x41, 0x58), // frame
        QColor(0x11, 0x18, 0x27), // panel
        QColor(0x1F, 0x29, 0x37), // raised
        QColor(0x31, 0x41, 0x58), // plate
        QColor(0x2D, 0x3B, 0x51), // card
        QColor(0x37, 0x41, 0x51), // line
        QColor(0x54, 0x5F, 0x72), // border
        QColor(0x4B, 0x55, 0x63), // muted
        QColor(0xD5, 0xD5, 0xD5), // text
        QColor(0xB5, 0xB5, 0xB5), // textSecondary
        QColor(0xFF, 0xFF, 0xFF), // textStrong
        QColor(0x61, 0xB9, 0xD2), // accent
        QColor(0x3B, 0x82, 0xF6), // accentStrong
        QColor(0x25, 0x63, 0xEB), // accentFill
        QColor(0x1D, 0x4E, 0xD8), // accentFillHover
        QColor(0x1E, 0x40, 0xAF), // accentFillPressed
        QColor(0xE8, 0x11, 0x23), // danger
        QColor(0x3B, 0x4D, 0x67), // buttonHover
        QColor(0x2A, 0x38, 0x4C), // buttonPressed
        QColor(255, 255, 255, 20), // ghostHover
        QColor(0xFF, 0xFF, 0xFF), // handle
        QColor(0xFF, 0xFF, 0xFF), // handleBorder
        QColor(0xE6, 0xF6, 0xFB), // handleHover
        QColor(0, 0, 0, 0),       // buttonBorder
        QColor(0x61, 0xB9, 0xD2), // link: the accent
        QColor(0xFF, 0xFF, 0xFF), // labelHover
    };
    return kPalette;
}

const UiPalette& LightPalette()
{
    // Mostly the table's partners of the dark colours; the window
    // background is the light background colour, lines and handles are a
    // step darker so that slider tracks stay visible on white cards.
    const auto fill = [](const QColor& dark) { return QColor::fromRgba(MapThemeColor(dark.rgba(), true)); };
    // Both helpers call the mappings with the direction fixed to light, so the result does not
    // depend on gThemeMode and can be kept in a static. For example d.panel 111827 becomes E8ECF2,
    // d.raised 1F2937 becomes FFFFFF, and d.ghostHover, white at alpha 20, becomes black at alpha
    // 20.
    const auto text = [](const QColor& dark) { return QColor::fromRgba(MapThemeTextColor(dark.rgba(), true)); };
    // d is fetched on every call but used only on the first, when the static below is initialised.
    const UiPalette& d = DarkPalette();
    // Entries written as fixed colours, such as line CBD3DE, handleBorder 94A3B8 and link, are not
    // table partners of the dark ones. accentStrong, the three accent fills and danger are copied
    // unchanged, so they look the same in both modes.
    static const UiPalette kPalette{
        QColor(0xE8, 0xEC, 0xF2), // frame
        fill(d.panel),            // E8ECF2
        fill(d.raised),           // FFFFFF
        fill(d.plate),            // FEFFFF
        fill(d.card),             // F4F7FA
        QColor(0xCB, 0xD3, 0xDE), // line
        fill(d.border),           // D7DFEA
        fill(d.muted),            // 9AA7B8
        text(d.text),             // 2A3744
        text(d.textSecondary),    // 566275
        QColor(0x11, 0x18, 0x27), // textStrong
        QColor(0x3A, 0xA0, 0xC0), // accent
        d.accentStrong,
        d.accentFill,
        d.accentFillHover,
        d.accentFillPressed,
        d.danger,
        QColor(0xF1, 0xF5, 0xF9), // buttonHover
        QColor(0xDC, 0xE3, 0xEB), // buttonPressed
        fill(d.ghostHover),       // translucent black
        QColor(0xFF, 0xFF, 0xFF), // handle
        QColor(0x94, 0xA3, 0xB8), // handleBorder
        QColor(0xE6, 0xF6, 0xFB), // handleHover
        QColor(0xD7, 0xDF, 0xEA), // buttonBorder
        // The accent gave 2.5:1 on the light panel; a darker teal of the
        // same hue reads at 4.8:1.
        QColor(0x1A, 0x6E, 0x8A), // link
        QColor(0x61, 0xB9, 0xD2), // labelHover
    };
    return kPalette;
}

const UiPalette& CurrentPalette()
{
    // Chosen on each call, so the next call after gThemeMode changes returns the other palette;
    // nothing here applies a new style sheet by itself.
    return gThemeMode == ThemeMode::Light ? LightPalette() : DarkPalette();
}

QFont InterfaceFont(int pixelSize, QFont::Weight weight)
{
    // The families are tried in list order, and Qt's font matching picks a substitute if none is
    // installed. The size is set in pixels rather than points, and hinting is turned off.
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString SpinBoxArrowsStyle(const QString& scope)
{
    QString css = QStringLiteral(
        "QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { background: transparent; border: none;"
        " border-radius: 3px; width: 14px; }"
        "QAbstractSpinBox::up-button { subcontrol-position: top right; margin: 3px 3px 0px 0px; }"
        "QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin: 0px 3px 3px 0px; }"
        "QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: #374151; }"
        "QAbstractSpinBox::up-arrow { image: url(:/spin_arrows/up.svg); width: 8px; height: 5px; }"
        "QAbstractSpinBox::down-arrow { image: url(:/spin_arrows/down.svg); width: 8px; height: 5px; }");
    // With a scope, each QAbstractSpinBox:: selector gets a descendant prefix. "QDialog" turns
    // "QAbstractSpinBox::up-arrow" into "QDialog QAbstractSpinBox::up-arrow", so the rules reach
    // only spin boxes inside dialogs. An empty scope leaves them for every spin box.
    if (!scope.isEmpty())
        css.replace(QStringLiteral("QAbstractSpinBox::"), scope + QStringLiteral(" QAbstractSpinBox::"));
    return css;
}

QString ComboBoxArrowStyle()
{
    // Hides the drop-down's frame and draws the arrow from the same down image as the spin boxes,
    // slightly larger. It has no scope, so it reaches every combo box.
    return QStringLiteral(
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 18px;"
        " border: none; background: transparent; }"
        "QComboBox::down-arrow { image: url(:/spin_arrows/down.svg); width: 10px; height: 6px; }");
}

QString CssColor(const QColor& color)
{
    // An opaque colour becomes "#rrggbb". Any other alpha is written as rgba() with alpha from 0
    // to 255: dark ghostHover gives "rgba(255, 255, 255, 20)" and buttonBorder "rgba(0, 0, 0, 0)".
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Takes any palette, not only the current one, so either sheet can be built whatever gThemeMode
// holds.
QString MainStyleSheet(const UiPalette& p)
{
    // The template names colours only through @ placeholders, which are replaced below. The
    // literal #FFFFFF is kept for text on accent fills in both modes.
    QString css = QStringLiteral(R"(
QWidget { color: @text; }
QToolTip { color: @strong; background: @raised; border: 1px solid @border; padding: 4px 6px; border-radius: 6px; }
#windowFrame { background: @frame; }
#leftPanelScroll, #rightPanelScroll, #leftPanelContent, #rightPanelContent { background: transparent; border: none; }
#leftPanel, #rightPanel { background: @panel; border-radius: 15px; }
#toolBar { background: @raised; border-radius: 12px; }
#workspaceArea { background: @panel; border-radius: 15px; }
#parametersBox { background: @raised; border-radius: 15px; }
QFrame[role="familyPlate"] { background: @plate; border-radius: 15px; }
#mainMenu { background: @plate; border: 2px solid @border; border-radius: 15px; }
#menuSeparator { background: @border; }
#menuSection { color: @secondary; }
#toolsHeading, #filtersHeading, #parametersHeading { color: @secondary; letter-spacing: 1px; }
#zoomLabel { color: @text; }
#debugLabel { color: @text; }
#browseLink { color: @link; }
#browseLink:hover { color: @labelHover; }

QLabel[role="paramCaption"] { color: @text; }
QLabel[role="paramValue"] { color: @strong; }
QLabel[role="paramValue"]:disabled { color: @muted; }
QLabel[role="option"] { color: @text; }
QLabel[role="option"]:disabled { color: @muted; }
QLabel[role="menuEntry"] { color: @text; }
QLabel[role="menuEntry"]:hover { color: @labelHover; }
#languagePopup QLabel { color: @text; background: transparent; border: none; }
#languagePopup QLabel:hover { color: @labelHover; }
QLabel[role="menuShortcut"] { color: @secondary; }
QLabel[role="paramCaption"]:hover, QLabel[role="paramValue"]:hover, QLabel[role="option"]:hover,
QLabel[role="menuShortcut"]:hover, #menuSection:hover, #toolsHeading:hover, #filtersHeading:hover,
#parametersHeading:hover, #zoomLabel:hover { color: @labelHover; }
QLabel[role="paramValue"]:disabled, QLabel[role="option"]:disabled { color: @muted; }

QListWidget { background: transparent; border: none; outline: none; color: @text; }
QListWidget::item { height: 30px; padding-left: 4px; border: none; }
QListWidget::item:hover { color: @strong; background: transparent; }
QListWidget::item:selected { color: @strong; background: transparent; }

QSlider { min-height: 20px; }
QSlider::groove:horizontal { height: 4px; background: @line; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @accent; border-radius: 2px; }
QSlider::add-page:horizontal { background: @line; border-radius: 2px; }
QSlider::handle:horizontal { width: 12px; height: 12px; margin: -5px 0; border-radius: 7px; background: @handle; border: 1px solid @handleBorder; }
QSlider::handle:horizontal:hover { background: @handleHover; }
QSlider::sub-page:horizontal:disabled { background: @line; }
QSlider::handle:horizontal:disabled { background: @muted; border-color: @muted; }

QPushButton { color: @text; background: @plate; border: 1px solid @buttonBorder; border-radius: 10px; padding: 6px 14px; }
QPushButton:hover { background: @buttonHover; color: @strong; }
QPushButton:pressed { background: @buttonPressed; }
QPushButton:disabled { color: @muted; }
QPushButton[role="primary"] { color: #FFFFFF; background: @accentFill; border-color: @accentFill; font-weight: 600; }
QPushButton[role="primary"]:hover { color: #FFFFFF; background: @fillHover; border-color: @fillHover; }
QPushButton[role="primary"]:pressed { background: @fillPressed; border-color: @fillPressed; }
QPushButton[role="ghost"] { background: transparent; border: 1px solid @border; }
QPushButton[role="ghost"]:hover { background: @ghostHover; }
#splitViewMark { background: @strong; border-radius: 1px; }
#effectAccentBar { background: @accent; border-radius: 2px; }

QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 6px; margin: 4px 0px 4px 0px; }
QScrollBar::handle:vertical { background: @line; border-radius: 3px; min-height: 30px; }
QScrollBar::handle:vertical:hover { background: @border; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
#menuScroll QScrollBar::handle:vertical { background: @muted; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 1px 4px 1px 4px; }
QScrollBar::handle:horizontal { background: @line; border-radius: 3px; min-width: 30px; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }

QDialog { background: @raised; color: @text; }
QDialog QLabel { color: @text; background: transparent; }
QDialog QLabel:disabled { color: @muted; }
QMessageBox QPushButton { min-width: 72px; }
QDialog QAbstractItemView { background: @panel; color: @text; border: 1px solid @border; border-radius: 6px; selection-background-color: @accentFill; selection-color: #FFFFFF; alternate-background-color: @raised; outline: none; }
QDialog QAbstractItemView:disabled { color: @muted; }
QDialog QListWidget::item { height: 28px; padding-left: 6px; }
QDialog QListWidget::item:hover { color: @strong; background: @buttonHover; }
QDialog QListWidget::item:selected { color: #FFFFFF; background: @accentFill; }
QDialog QHeaderView { background: @panel; border: none; }
QDialog QHeaderView::section { background: @plate; color: @text; border: none; border-right: 1px solid @border; padding: 4px 6px; }
QDialog QLineEdit, QDialog QAbstractSpinBox, QDialog QTextEdit, QDialog QPlainTextEdit { background: @panel; color: @text; border: 1px solid @border; border-radius: 6px; padding: 3px 6px; selection-background-color: @accentFill; selection-color: #FFFFFF; }
QDialog QLineEdit:focus { border-color: @accent; }
QDialog QLineEdit:disabled, QDialog QComboBox:disabled { color: @muted; }
QDialog QComboBox { background: @panel; color: @text; border: 1px solid @border; border-radius: 6px; padding: 3px 8px; }
QDialog QComboBox:hover { border-color: @accent; }
QDialog QComboBox QAbstractItemView { background: @raised; color: @text; border: 1px solid @border; border-radius: 0px; selection-background-color: @accentFill; selection-color: #FFFFFF; }
QDialog QToolButton { background: transparent; color: @text; border: 1px solid transparent; border-radius: 6px; padding: 2px; }
QDialog QToolButton:hover { background: @buttonHover; border-color: @border; }
QDialog QToolButton:checked, QDialog QToolButton:pressed { background: @buttonPressed; }
QDialog QCheckBox, QDialog QRadioButton { color: @text; }
QMenu { background: @raised; color: @text; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 4px 16px; }
QMenu::item:selected { background: @accentFill; color: #FFFFFF; }
QMenu::item:disabled { color: @muted; }
QMenu::separator { height: 1px; background: @border; margin: 4px 6px; }
)");
    // The extra rules are appended before the substitution; they hold no placeholders, so they
    // pass through it unchanged.
    css += ComboBoxArrowStyle();
    // The number boxes of the toolkit's dialogs (the colour dialog's) get
    // a field of their own above.
    css += SpinBoxArrowsStyle(QStringLiteral("QDialog"));
    // keys and values are parallel lists of 26 entries each, matched by index, so a key added to
    // one needs its colour at the same index in the other. QString::replace changes every
    // occurrence. The inserted colours hold no @, so a later key never matches inside an earlier
    // colour. A placeholder with no key stays in the sheet as written.
    const QStringList keys{QStringLiteral("@frame"), QStringLiteral("@panel"), QStringLiteral("@raised"),
                           QStringLiteral("@plate"), QStringLiteral("@card"), QStringLiteral("@line"),
                           QStringLiteral("@border"), QStringLiteral("@muted"), QStringLiteral("@text"),
                           QStringLiteral("@secondary"), QStringLiteral("@strong"), QStringLiteral("@accentStrong"),
                           QStringLiteral("@accentFill"), QStringLiteral("@fillHover"), QStringLiteral("@fillPressed"),
                           QStringLiteral("@accent"), QStringLiteral("@danger"), QStringLiteral("@buttonHover"),
                           QStringLiteral("@buttonPressed"), QStringLiteral("@buttonBorder"), QStringLiteral("@ghostHover"),
                           QStringLiteral("@handleBorder"), QStringLiteral("@handleHover"), QStringLiteral("@handle"),
                           QStringLiteral("@link"), QStringLiteral("@labelHover")};
    const QList<QColor> values{p.frame, p.panel, p.raised, p.plate, p.card, p.line, p.border, p.muted,
                               p.text, p.textSecondary, p.textStrong, p.accentStrong, p.accentFill,
                               p.accentFillHover, p.accentFillPressed, p.accent, p.danger,
                               p.buttonHover, p.buttonPressed, p.buttonBorder, p.ghostHover, p.handleBorder, p.handleHover,
                               p.handle, p.link, p.labelHover};
    // Longer keys first so that "@accentStrong" and "@accentFill" are not
    // taken for "@accent"
    // nor "@handleBorder" for "@handle".
    for (int i = 0; i < keys.size(); ++i)
        css.replace(keys[i], CssColor(values[i]));
    return css;
}

QString ThemeStyleSheet(const QString& resourceName)
{
    // Only the two names that ThemeStyleResourceName returns are known. Each builds its sheet anew
    // from the matching palette on every call.
    if (resourceName == QLatin1String("VORLUNE_DARK"))
        return MainStyleSheet(DarkPalette());
    if (resourceName == QLatin1String("VORLUNE_LIGHT"))
        return MainStyleSheet(LightPalette());
    // Any other name throws std::runtime_error carrying that name; nothing in this function
    // catches it.
    throw std::runtime_error("style resource not found: " + resourceName.toStdString());
}

} // namespace pq

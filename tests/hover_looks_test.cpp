// What the window shows under the mouse, in both themes: the window
// buttons and theme icons of the title bar, the small close boxes, the
// expanders, the labels and the drop zone (also under a drag).
#include "app/batch_panels.h"
#include "app/donation_box.h"
#include "app/interface_languages.h"
#include "app/left_panel.h"
#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/title_bar.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/panel_close_button.h"
#include "workspace/canvas_area.h"
#include "workspace/drop_zone.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <algorithm>

#include "main_window_fixture.h"

namespace {

constexpr pq::ThemeMode kModes[] = {pq::ThemeMode::Dark, pq::ThemeMode::Light};

const char* NameOf(pq::ThemeMode mode)
{
    return mode == pq::ThemeMode::Light ? "light" : "dark";
}

// Widgets paint in the mode of the moment; each case puts dark back.
class HoverLooks : public ::testing::Test {
protected:
    // The loops leave the last entry of kModes, Light, in the global mode, so without this reset
    // the next test would build its widgets in light mode.
    void TearDown() override { pq::gThemeMode = pq::ThemeMode::Dark; }
};

// The widget drawn over black, without a window background of its own.
QImage Shot(QWidget& widget)
{
    // The image is filled black before the widget renders with DrawChildren only, so the widget's
    // own window background is not drawn and any pixel it leaves unpainted reads exactly black;
    // the tests use that as "no fill", for example at pixel (3, 3) of a button at rest.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The events go through sendEvent, so they are handled before the call returns and the next Shot
// already shows the new state; the point (1, 1) is local, and its global position is mapped from
// it.
void Hover(QWidget& widget, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

// Pixels match only on exact ARGB equality with color.rgba(), so blended edge pixels do not count.
// A null area, the default, means the whole image. QRect's right() and bottom() are inclusive,
// hence the <= bounds: QRect(0, 0, 600, 120) covers rows 0 to 119.
int Count(const QImage& image, const QColor& color, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == color.rgba();
    return n;
}

// The brightest pixel by its lowest channel (a white stroke gives 255)
// and the highest channel anywhere (a dark icon on black stays low).
int Whitest(const QImage& image)
{
    // Each pixel is scored by its lowest channel and the best score is kept, so a red fill (255,
    // 0, 0) scores 0 and only a near-white stroke scores high; that is why a white icon on a red
    // hover fill can be checked here without the fill counting.
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            best = std::max(best, std::min({qRed(p), qGreen(p), qBlue(p)}));
        }
    return best;
}

// Here any channel counts, so on the black background a 2A3744 icon gives 0x44 and a D5D5D5 one
// gives 0xD5; a coloured fill would give 255, so the tests use this only where nothing is filled.
int Brightest(const QImage& image)
{
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            best = std::max({best, qRed(p), qGreen(p), qBlue(p)});
        }
    return best;
}

TEST_F(HoverLooks, WindowButtonsFillAndTurnTheirIconWhite)
{
    for (const pq::ThemeMode mode : kModes) {
        SCOPED_TRACE(NameOf(mode));
        pq::gThemeMode = mode;
        const bool light = mode == pq::ThemeMode::Light;
        pq::TitleBar bar;
        bar.resize(600, 34);
        // Maximize and minimize share one fill that depends on the mode; the close button's red is
        // the same in both modes.
        const QColor sizeFill = light ? QColor(0x94, 0xA3, 0xB8) : QColor(0x7E, 0x7D, 0x83);
        const std::pair<const char*, QColor> buttons[] = {
            {"closeWindowButton", QColor(0xFF, 0x03, 0x03)},
            {"maximizeButton", sizeFill},
            {"minimizeButton", sizeFill},
        };
        for (const auto& [name, fill] : buttons) {
            SCOPED_TRACE(name);
            auto* button = bar.findChild<pq::IconButton*>(QString::fromLatin1(name));
            ASSERT_NE(button, nullptr);
            // Drawn large, so that the icon's strokes cover whole pixels.
            button->setFixedSize(200, 200);
            button->setInterfaceScale(4);
            Hover(*button, true);
            QImage shot = Shot(*button);
            // Pixel (3, 3) lies near the corner, inside the hover fill but away from the icon's
            // strokes.
            EXPECT_EQ(QColor(shot.pixel(3, 3)), fill);
            EXPECT_GE(Whitest(shot), 0xE8) << "a white icon";
            Hover(*button, false);
            shot = Shot(*button);
            EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(Qt::black)) << "no fill at rest";
            // The mode's text colour: D5D5D5 in dark, 2A3744 in light.
            EXPECT_EQ(Brightest(shot) <= 0x44, light);
            EXPECT_LE(Brightest(shot), 0xD5);
        }
        // Only the close button shows a pointing hand; maximize keeps the arrow.
        EXPECT_EQ(bar.closeButton()->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(bar.findChild<pq::IconButton*>(QStringLiteral("maximizeButton"))->cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(HoverLooks, ThemeIconsAreDimmedUntilTheMouseIsOverThem)
{
    for (const pq::ThemeMode mode : kModes) {
        SCOPED_TRACE(NameOf(mode));
        pq::gThemeMode = mode;
        pq::TitleBar bar;
        bar.updateThemeIcons();
        // The button shown is the one that switches to the other mode: the dark-theme button in
        // light mode, and the light-theme button in dark mode.
        pq::IconButton& icon =
            mode == pq::ThemeMode::Light ? *bar.darkThemeButton() : *bar.lightThemeButton();
        // The brightest channel of the icon's colour, D5 or 44, at 0.7 at
        // rest and whole under the mouse; the colour itself stays.
        const int full = mode == pq::ThemeMode::Light ? 0x44 : 0xD5;
        // Worked numbers: 0.7 * 0xD5 = 149.1 and 0.7 * 0x44 = 47.6; the tolerance of 2 allows for
        // rounding when the dimmed colour is blended.
        EXPECT_NEAR(Brightest(Shot(icon)), 0.7 * full, 2);
        Hover(icon, true);
        const QImage hot = Shot(icon);
        EXPECT_EQ(Brightest(hot), full);
        EXPECT_EQ(QColor(hot.pixel(2, 2)), QColor(Qt::black)) << "no fill";
        Hover(icon, false);
        EXPECT_NEAR(Brightest(Shot(icon)), 0.7 * full, 2);
    }
}

TEST_F(HoverLooks, SmallCloseBoxesTurnRedWithAWhiteCross)
{
    for (const pq::ThemeMode mode : kModes) {
        SCOPED_TRACE(NameOf(mode));
        pq::gThemeMode = mode;
        // At rest the cross is drawn in the mode's text colour in light, and in white in dark.
        const QColor restCross = mode == pq::ThemeMode::Light ? QColor(0x2A, 0x37, 0x44) : QColor(Qt::white);
        // The text and print windows' box in pure red; the batch panel's
        // in the window close red.
        pq::PanelCloseButton closeBox;
        pq::BatchStartPanel batch(nullptr);
        // Both boxes go through the same checks, and only their red fill differs.
        for (auto [box, fill] : {std::pair<QWidget*, QColor>{&closeBox, QColor(0xFF, 0x00, 0x00)},
                                 std::pair<QWidget*, QColor>{batch.closeButton, QColor(0xE8, 0x11, 0x23)}}) {
            Hover(*box, true);
            QImage shot = Shot(*box);
            // x = 3 at half the height lies inside the fill and to the left of the cross.
            EXPECT_EQ(QColor(shot.pixel(3, box->height() / 2)), fill);
            EXPECT_GT(Count(shot, Qt::white), 0);
            Hover(*box, false);
            shot = Shot(*box);
            EXPECT_EQ(QColor(shot.pixel(3, box->height() / 2)), QColor(Qt::black));
            // At rest the cross must contain exact pixels of restCross, not just something close
            // to it.
            EXPECT_GT(Count(shot, restCross), 0);
        }

        // The donation box's close button, drawn as an icon.
        QWidget host;
        // The donation box is built with a host widget as its parent, and its close button is
        // found by its object name.
        pq::DonationBox donation(&host);
        auto* close = donation.findChild<pq::IconButton*>(QStringLiteral("donationCloseButton"));
        ASSERT_NE(close, nullptr);
        Hover(*close, true);
        QImage shot = Shot(*close);
        EXPECT_EQ(QColor(shot.pixel(3, close->height() / 2)), QColor(0xFF, 0x00, 0x00));
        EXPECT_GE(Whitest(shot), 0xE8);
        Hover(*close, false);
        shot = Shot(*close);
        EXPECT_EQ(QColor(shot.pixel(3, close->height() / 2)), QColor(Qt::black));
        // At rest the icon takes the text colour of the mode: it stays at or below 0x44 in light,
        // and near white, at 0xE8 or more, in dark.
        if (mode == pq::ThemeMode::Light)
            EXPECT_LE(Brightest(shot), 0x44);
        else
            EXPECT_GE(Whitest(shot), 0xE8);
    }
}

TEST_F(HoverLooks, ExpanderCaptionTakesTheTextColourOfWhite)
{
    for (const pq::ThemeMode mode : kModes) {
        SCOPED_TRACE(NameOf(mode));
        pq::gThemeMode = mode;
        pq::Expander expander(QStringLiteral("Painting"), new QListWidget);
        expander.resize(210, 120);
        // (60, 5) lies in the caption row at the top of the expander; the move event alone puts it
        // in its hover state.
        const QPointF over(60, 5);
        QMouseEvent move(QEvent::MouseMove, over, expander.mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&expander, &move);
        const QImage shot = Shot(expander);
        if (mode == pq::ThemeMode::Light) {
            EXPECT_GT(Count(shot, QColor(0x2A, 0x37, 0x44)), 0);
            // 111827 must be absent in light, so the hovered caption uses 2A3744 and not that
            // other dark colour.
            EXPECT_EQ(Count(shot, QColor(0x11, 0x18, 0x27)), 0);
        } else {
            EXPECT_GT(Count(shot, Qt::white), 0);
        }
    }
}

TEST_F(HoverLooks, DropZoneFrameAndIconBrightenUnderTheMouseOrADrag)
{
    for (const pq::ThemeMode mode : kModes) {
        SCOPED_TRACE(NameOf(mode));
        pq::gThemeMode = mode;
        const bool light = mode == pq::ThemeMode::Light;
        const QColor rest = light ? QColor(0x9A, 0xA7, 0xB8) : QColor(0x4B, 0x55, 0x63);
        const QColor hot = light ? QColor(0xBC, 0xC6, 0xD2) : QColor(0x99, 0x99, 0x99);
        pq::DropZone zone;
        bool accepts = true;
        // The callback captures accepts by reference, so setting it to false later makes the same
        // zone refuse the next drag.
        zone.acceptsDrop = [&](const QMimeData*) { return accepts; };
        // An empty spot inside the frame, above the icon; the frame's top
        // and the icon above the texts.
        const QPoint inside(40, 20);
        const QRect frameAndIcon(0, 0, zone.width(), 120);
        // Each look must show more than 200 exact stroke pixels in the top 120 rows, none of the
        // other colour there, and black at the empty spot.
        const auto expectLook = [&](const QColor& stroke, const QColor& other) {
            const QImage shot = Shot(zone);
            EXPECT_GT(Count(shot, stroke, frameAndIcon), 200);
            EXPECT_EQ(Count(shot, other, frameAndIcon), 0);
            EXPECT_EQ(QColor(shot.pixel(inside)), QColor(Qt::black)) << "no fill";
        };
        expectLook(rest, hot);
        Hover(zone, true);
        expectLook(hot, rest);
        Hover(zone, false);
        expectLook(rest, hot);

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/photo.jpg"))});
        // The same enter event is sent again further down, once before the drop and once after
        // accepts turns false.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&zone, &enter);
        expectLook(hot, rest);
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&zone, &leave);
        expectLook(rest, hot);
        // A drop ends the look too; a drag the zone refuses never shows it.
        QCoreApplication::sendEvent(&zone, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&zone, &drop);
        expectLook(rest, hot);
        // With the drop refused, the enter must leave the rest colours in place.
        accepts = false;
        QCoreApplication::sendEvent(&zone, &enter);
        expectLook(rest, hot);
    }
}

// The window comes from testwindow::MainWindowTest; the loop below ends in Light, so TearDown puts
// dark back through applyTheme before the base fixture's TearDown runs.
class WindowHoverLooks : public testwindow::MainWindowTest {
protected:
    void TearDown() override
    {
        if (pq::gThemeMode != pq::ThemeMode::Dark)
            window->applyTheme(pq::ThemeMode::Dark);
        MainWindowTest::TearDown();
    }

    // A label as the style sheet draws it with the mouse over it or not.
    static QImage LabelShot(QLabel& label, bool under)
    {
        // The attribute is set directly rather than through enter and leave events, and it stays
        // as set until the next call on that label.
        label.setAttribute(Qt::WA_UnderMouse, under);
        return Shot(label);
    }
};

TEST_F(WindowHoverLooks, LabelsTakeTheHoverColourOfTheMode)
{
    const QColor darkHover(Qt::white);
    const QColor lightHover(0x61, 0xB9, 0xD2);
    pq::IconButton* crop = window->leftPanel().tool(QStringLiteral("crop"));
    ASSERT_NE(crop, nullptr);
    // The language popup built in light, then the theme switched each way.
    window->applyTheme(pq::ThemeMode::Light);
    window->languages().languageMIClick();
    auto* german = window->findChild<QLabel*>(QStringLiteral("language_de"));
    ASSERT_NE(german, nullptr);
    QLabel* open = window->mainMenu().entry(QStringLiteral("open"));
    ASSERT_NE(open, nullptr);
    auto* browse = window->canvasArea().dropZone()->browseLink;
    ASSERT_NE(browse, nullptr);

    // Light, then Dark, then Light again covers a switch in each direction after the popup exists.
    for (const pq::ThemeMode mode : {pq::ThemeMode::Light, pq::ThemeMode::Dark, pq::ThemeMode::Light}) {
        SCOPED_TRACE(NameOf(mode));
        window->applyTheme(mode);
        const QColor hover = mode == pq::ThemeMode::Light ? lightHover : darkHover;
        const QColor rest = mode == pq::ThemeMode::Light ? QColor(0x2A, 0x37, 0x44) : QColor(0xD5, 0xD5, 0xD5);
        QWidget* popup = german->parentWidget();
        const QColor popupFill = mode == pq::ThemeMode::Light ? QColor(0xFE, 0xFF, 0xFF) : QColor(0x31, 0x41, 0x58);
        // grab() is used here instead of Shot, so the popup's own background is painted; the
        // sample lies 12 pixels in from its right edge, at half its height.
        EXPECT_EQ(QColor(popup->grab().toImage().pixel(popup->width() - 12, popup->height() / 2)), popupFill);
        for (QLabel* label : {german, open}) {
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_GT(Count(LabelShot(*label, true), hover), 0);
            const QImage shot = LabelShot(*label, false);
            EXPECT_GT(Count(shot, rest), 0);
            EXPECT_EQ(Count(shot, hover), 0);
        }
        EXPECT_GT(Count(LabelShot(*browse, true), hover), 0);
        // The result is discarded; the call only takes the browse link out of its hover state
        // before the next mode.
        LabelShot(*browse, false);
        // Every other label of the window: headings, slider captions and
        // values, options, shortcuts, the zoom read-out.
        int others = 0;
        for (QLabel* label : window->findChildren<QLabel*>()) {
            const QString role = label->property("role").toString();
            const QString name = label->objectName();
            const bool other = role == QLatin1String("paramCaption") || role == QLatin1String("paramValue")
                               || role == QLatin1String("option") || role == QLatin1String("menuShortcut")
                               || name == QLatin1String("toolsHeading") || name == QLatin1String("zoomLabel");
            // Labels with no text or that are disabled are skipped, since there is nothing for
            // them to show in the hover colour.
            if (!other || label->text().isEmpty() || !label->isEnabled())
                continue;
            SCOPED_TRACE(role.isEmpty() ? name.toStdString() : role.toStdString());
            ++others;
            // Each label is resized to its size hint, so the shot holds its whole text whatever
            // size the layout gave it.
            label->resize(label->sizeHint());
            EXPECT_GT(Count(LabelShot(*label, true), hover), 0);
            // Values are white at rest in the dark.
            if (role != QLatin1String("paramValue") || mode != pq::ThemeMode::Dark) {
                EXPECT_EQ(Count(LabelShot(*label, false), hover), 0);
            }
        }
        EXPECT_GE(others, 12) << "five sliders, their values, two options";
        // The crop tool is an IconButton, so it gets real enter and leave events instead of the
        // attribute.
        Hover(*crop, true);
        EXPECT_GT(Count(Shot(*crop), hover), 0) << "a tool's caption";
        Hover(*crop, false);
        EXPECT_EQ(Count(Shot(*crop), hover), 0);
    }
}

} // namespace

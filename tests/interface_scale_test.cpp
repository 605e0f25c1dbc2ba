// The interface drawn at a scale of its own: lengths in design units,
// style sheets, and widgets laid out anew without drifting.
#include "ui/interface_scale.h"
#include "ui/theme_style.h"
#include "ui/widgets/expander.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/toggle_switch.h"
#include "workspace/text_window.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

TEST(StyleSheetLengths, ScaledWithHairlinesKept)
{
    EXPECT_EQ(pq::ScaleStyleSheetLengths(QStringLiteral("QA { border: 1px solid red; border-radius: 10px; }"), 1.5),
              QStringLiteral("QA { border: 2px solid red; border-radius: 15px; }"));
    EXPECT_EQ(pq::ScaleStyleSheetLengths(QStringLiteral("margin: -5px 0; width: 12px; border: 1px"), 0.5),
              QStringLiteral("margin: -2px 0; width: 6px; border: 1px"));
    EXPECT_EQ(pq::ScaleStyleSheetLengths(QStringLiteral("padding: 0px; color: #101010;"), 1.5),
              QStringLiteral("padding: 0px; color: #101010;"));
}

struct Sample {
    QWidget root;
    QWidget* boxed = nullptr;
    QLabel* free = nullptr;
    QHBoxLayout* row = nullptr;

    Sample()
    {
        row = new QHBoxLayout(&root);
        row->setContentsMargins(10, 20, 10, 20);
        row->setSpacing(8);
        boxed = new QWidget;
        boxed->setFixedSize(100, 50);
        row->addWidget(boxed);
        row->addSpacing(12);
        free = new QLabel(QStringLiteral("free"), boxed);
        free->setFont(pq::InterfaceFont(16));
        free->setGeometry(20, 30, 40, 10);
    }
};

TEST(ScaleWidgetTree, LaysTheTreeOutAtTheScale)
{
    Sample s;
    pq::ScaleWidgetTree(&s.root, 1.5);
    EXPECT_EQ(s.boxed->minimumSize(), QSize(150, 75));
    EXPECT_EQ(s.boxed->maximumSize(), QSize(150, 75));
    EXPECT_EQ(s.row->contentsMargins(), QMargins(15, 30, 15, 30));
    EXPECT_EQ(s.row->spacing(), 12);
    EXPECT_EQ(s.free->geometry(), QRect(30, 45, 60, 15));
    EXPECT_EQ(s.free->font().pixelSize(), 24);
    EXPECT_DOUBLE_EQ(pq::WidgetScale(s.free), 1.5);
}

TEST(ScaleWidgetTree, BackAndForthWithoutDrift)
{
    Sample s;
    for (const double scale : {0.55, 1.45, 0.5, 1.35, 0.6, 1.0}) {
        pq::ScaleWidgetTree(&s.root, scale);
    }
    EXPECT_EQ(s.boxed->minimumSize(), QSize(100, 50));
    EXPECT_EQ(s.row->contentsMargins(), QMargins(10, 20, 10, 20));
    EXPECT_EQ(s.free->geometry(), QRect(20, 30, 40, 10));
    EXPECT_EQ(s.free->font().pixelSize(), 16);
}

// The zoom window's steps down and up again: each spacer has its design
// length at every step (each taken from the step before, the rounding
// carried on, 8 units came back as 18 pixels at 150 % instead of 12).
TEST(ScaleWidgetTree, SpacersKeepTheirDesignLengthsThroughSizeSteps)
{
    QWidget root;
    auto* column = new QVBoxLayout(&root);
    column->addSpacing(8);
    column->addSpacing(18);
    column->addStretch(1);
    std::vector<int> percents;
    for (int percent = 150; percent >= 100; percent -= 5)
        percents.push_back(percent);
    for (int percent = 105; percent <= 150; percent += 5)
        percents.push_back(percent);
    for (const int percent : percents) {
        SCOPED_TRACE(percent);
        const double scale = pq::AppliedScale(percent / 100.0);
        pq::ScaleWidgetTree(&root, scale);
        EXPECT_EQ(column->itemAt(0)->sizeHint().height(), int(std::nearbyint(8 * scale)));
        EXPECT_EQ(column->itemAt(1)->sizeHint().height(), int(std::nearbyint(18 * scale)));
        EXPECT_EQ(column->itemAt(2)->sizeHint().height(), 0);
    }
}

// A panel moved inside a room too small for it goes back to its own place
// at the next scale; a place code gives it after is its own from then on.
TEST(ScaleWidgetTree, APlaceForTheMomentKeepsTheDesignPlace)
{
    QWidget root;
    auto* panel = new QWidget(&root);
    panel->setGeometry(290, 130, 480, 400);
    pq::ScaleWidgetTree(&root, 1.5);
    ASSERT_EQ(panel->geometry(), QRect(435, 195, 720, 600));
    pq::PlaceKeepingDesign(panel, QRect(435, 168, 720, 600));
    EXPECT_EQ(panel->geometry(), QRect(435, 168, 720, 600));
    pq::ScaleWidgetTree(&root, 1.0);
    EXPECT_EQ(panel->geometry(), QRect(290, 130, 480, 400));
    // Dragged by the user: that place is kept.
    panel->move(100, 60);
    pq::ScaleWidgetTree(&root, 1.5);
    EXPECT_EQ(panel->geometry(), QRect(150, 90, 720, 600));
}

TEST(ScaleWidgetTree, LengthsChangedByCodeAreTakenAsTheyStand)
{
    Sample s;
    pq::ScaleWidgetTree(&s.root, 1.5);
    // Code placed the label anew in pixels of the scale in force.
    s.free->setGeometry(60, 30, 90, 15);
    pq::ScaleWidgetTree(&s.root, 1.0);
    EXPECT_EQ(s.free->geometry(), QRect(40, 20, 60, 10));
}

TEST(ScaleWidgetTree, DesignStyleSheetFollowsTheScale)
{
    QWidget w;
    pq::SetDesignStyleSheet(&w, QStringLiteral("QWidget { border-radius: 10px; }"));
    pq::ScaleWidgetTree(&w, 1.5);
    EXPECT_EQ(w.styleSheet(), QStringLiteral("QWidget { border-radius: 15px; }"));
    pq::SetDesignStyleSheet(&w, QStringLiteral("QWidget { border-radius: 20px; }"));
    EXPECT_EQ(w.styleSheet(), QStringLiteral("QWidget { border-radius: 30px; }")) << "new text at the scale in force";
    pq::ScaleWidgetTree(&w, 0.5);
    EXPECT_EQ(w.styleSheet(), QStringLiteral("QWidget { border-radius: 10px; }"));
}

// A parent's sheet sets the least height of a slider; a label has one set
// by code. Both follow the scale, each counted once.
TEST(ScaleWidgetTree, ALimitTheStyleSheetSetsIsScaledOnlyWithTheSheet)
{
    QWidget top;
    pq::SetDesignStyleSheet(&top, QStringLiteral("QSlider { min-height: 20px; }"));
    auto* slider = new QSlider(Qt::Horizontal, &top);
    auto* byCode = new QLabel(&top);
    byCode->setMinimumHeight(20);
    top.ensurePolished();
    slider->ensurePolished();
    ASSERT_EQ(slider->minimumHeight(), 20);
    for (const double scale : {1.5, 0.5, 1.25, 1.0}) {
        SCOPED_TRACE(scale);
        pq::ScaleWidgetTree(&top, scale);
        slider->ensurePolished();
        EXPECT_EQ(slider->minimumHeight(), std::max(1, int(std::nearbyint(20 * scale))));
        EXPECT_EQ(byCode->minimumHeight(), int(std::nearbyint(20 * scale)));
    }
}

TEST(ScaleWidgetTree, ADesignFontSizeKeepsItsUnits)
{
    QWidget w;
    pq::ScaleWidgetTree(&w, 1.25);
    pq::SetDesignFontSize(&w, 25);
    EXPECT_EQ(w.font().pixelSize(), 31) << "25 units at the scale in force, 31.25";
    // From 31 pixels alone the next scale would give 37 (24.8 units).
    pq::ScaleWidgetTree(&w, 1.5);
    EXPECT_EQ(w.font().pixelSize(), 38); // 37.5, half to even
    pq::ScaleWidgetTree(&w, 0.5);
    EXPECT_EQ(w.font().pixelSize(), 12); // 12.5
    // Sizes below a pixel still draw.
    pq::SetDesignFontSize(&w, 0.4);
    EXPECT_EQ(w.font().pixelSize(), 1);
    // A font code set since is taken as it stands.
    QFont own = w.font();
    own.setPixelSize(20);
    w.setFont(own);
    pq::ScaleWidgetTree(&w, 1.0);
    EXPECT_EQ(w.font().pixelSize(), 40);
}

TEST(ScaledWidgets, ExpanderAndIconButtonDrawAtTheScale)
{
    auto* list = new QListWidget;
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                    QStringLiteral("e")});
    pq::Expander expander(QStringLiteral("Photo lab"), list);
    expander.setExpanded(true);
    EXPECT_EQ(expander.height(), 175);
    expander.setInterfaceScale(1.5);
    EXPECT_EQ(expander.height(), 38 + 5 * 45);
    expander.setExpanded(false);
    EXPECT_EQ(expander.height(), 38);

    pq::IconButton button(QStringLiteral("open"));
    button.setIconPixelSize(20);
    const QSize normal = button.sizeHint();
    button.setInterfaceScale(0.5);
    EXPECT_EQ(button.sizeHint(), QSize(18, 18));
    EXPECT_EQ(normal, QSize(36, 36));
    EXPECT_EQ(button.iconPixelSize(), 20) << "kept in design units";
}

// The switches drawn at 50 % and 150 %: the track fills each and the
// thumb shows whole, inside the track's right end when on.
TEST(ScaledWidgets, TheSwitchesDrawTheirTrackAndThumbAtTheScale)
{
    const std::function<QWidget*(QWidget*)> makers[] = {
        [](QWidget* row) {
            auto* toggle = new pq::ToggleSwitch(row);
            toggle->setChecked(true);
            return static_cast<QWidget*>(toggle);
        },
        [](QWidget* row) {
            auto* shadow = new pq::ShadowSwitch(row);
            shadow->setOn(true, false);
            return static_cast<QWidget*>(shadow);
        },
    };
    for (const auto& make : makers)
        for (const double scale : {0.5, 1.5}) {
            SCOPED_TRACE(scale);
            QWidget row;
            QWidget* toggle = make(&row);
            const QSize design = toggle->size();
            pq::ScaleWidgetTree(&row, scale);
            ASSERT_EQ(toggle->size(), QSize(qRound(design.width() * scale), qRound(design.height() * scale)));
            const QImage shot = toggle->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            int first = shot.width(), last = -1;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (const QRgb c = shot.pixel(x, y); qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            ASSERT_GE(last, 0) << "the thumb shows";
            EXPECT_GT(first, toggle->width() / 2 - 1);
            EXPECT_LT(last, toggle->width() - 1) << "inside the track's end";
            EXPECT_GT(last - first + 1, toggle->height() * 3 / 4) << "whole, about as wide as the switch is high";
            EXPECT_GT(qAlpha(shot.pixel(toggle->width() / 2, toggle->height() - 2)), 200) << "the track reaches down";
        }
}

// An item too long for its row is set smaller, never below 9 units, and
// gets the list's font back when the row has room for it again.
// An open family shows every effect whole, whatever its rows round to at
// the interface size and whatever height the style gives a row.
TEST(ScaledWidgets, AnOpenExpanderShowsItsLastItemWhole)
{
    for (const double scale : {0.5, 0.93, 1.0, 1.07, 1.5}) {
        auto* list = new QListWidget;
        list->setStyleSheet(QStringLiteral("QListWidget::item { height: 31px; }"));
        for (int i = 0; i < 8; ++i)
            list->addItem(QStringLiteral("Effect %1").arg(i));
        pq::Expander expander(QStringLiteral("Painting"), list);
        expander.setInterfaceScale(scale);
        expander.setExpanded(true);
        expander.resize(200, expander.height());
        expander.show();
        list->setCurrentRow(7);
        QCoreApplication::processEvents();
        const QRect last = list->visualItemRect(list->item(7));
        EXPECT_EQ(list->visualItemRect(list->item(0)).top(), 0) << scale;
        EXPECT_LE(last.bottom(), list->viewport()->height() - 1) << scale;
        EXPECT_EQ(last.height(), expander.itemHeight()) << scale;
    }
}

TEST(ScaledWidgets, ExpanderItemsTooLongForTheirRowAreSetSmaller)
{
    auto* list = new QListWidget;
    QFont font;
    font.setPixelSize(14);
    list->setFont(font);
    const QString longer = QStringLiteral("Impastowe pociągnięcia pędzla");
    list->addItems({QStringLiteral("Oil"), longer});
    pq::Expander expander(QStringLiteral("Painting"), list);
    expander.setExpanded(true);
    expander.show();
    const double wide = QFontMetricsF(font).horizontalAdvance(longer);
    const auto widthOf = [&](int row) {
        return QFontMetricsF(list->item(row)->font().resolve(list->font())).horizontalAdvance(list->item(row)->text());
    };
    const auto room = [&] { return list->contentsRect().width() - 8.0; };

    expander.resize(int(wide) + 40, expander.height());
    EXPECT_FALSE(list->item(1)->data(Qt::FontRole).isValid()) << "fits: the list's font";

    expander.resize(int(wide) + 10, expander.height());
    EXPECT_TRUE(list->item(1)->data(Qt::FontRole).isValid());
    EXPECT_LE(widthOf(1), room());
    EXPECT_GT(QFontMetricsF(list->item(1)->font()).horizontalAdvance(longer) + 12, room()) << "only as small as needed";
    EXPECT_FALSE(list->item(0)->data(Qt::FontRole).isValid()) << "a short item keeps its size";

    expander.resize(60, expander.height());
    EXPECT_NEAR(list->item(1)->font().pointSizeF() * expander.logicalDpiY() / 72.0, 9.0, 0.01) << "not below 9";

    expander.resize(int(wide) + 10, expander.height());
    list->item(1)->setText(QStringLiteral("Oil paint"));
    EXPECT_FALSE(list->item(1)->data(Qt::FontRole).isValid()) << "a shorter caption fits again";
}

// A handle whose radius rounds its ends whole stays round at every scale:
// the radius, rounded on its own, came out above half the box rounded
// from its width and border at 125 %, and the style then drew a square.
TEST(StyleSheetLengths, ARoundHandleStaysRound)
{
    const QString handle = QStringLiteral("QA::handle { width: 12px; height: 12px; border-radius: 7px; border: 1px solid red; }");
    EXPECT_EQ(pq::ScaleStyleSheetLengths(handle, 1.25),
              QStringLiteral("QA::handle { width: 15px; height: 15px; border-radius: 8px; border: 1px solid red; }"));
    EXPECT_EQ(pq::ScaleStyleSheetLengths(handle, 1.5),
              QStringLiteral("QA::handle { width: 18px; height: 18px; border-radius: 11px; border: 2px solid red; }"));
    EXPECT_EQ(pq::ScaleStyleSheetLengths(handle, 1.0), handle);
    // A radius short of half the box is scaled as any length.
    EXPECT_EQ(pq::ScaleStyleSheetLengths(QStringLiteral("QB { width: 12px; height: 12px; border-radius: 5px; }"), 1.25),
              QStringLiteral("QB { width: 15px; height: 15px; border-radius: 6px; }"));
}

// The window's slider, drawn by its style sheet: the handle's corners show
// the background from 93 % (the automatic size) to 150 %.
TEST(StyleSheetLengths, TheSliderHandleIsDrawnRoundAtEverySize)
{
    for (const double scale : {93 / 96.0, 1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        QWidget top;
        top.setStyleSheet(pq::ScaleStyleSheetLengths(
            pq::ThemeStyleSheet(QStringLiteral("VORLUNE_DARK")) + QStringLiteral("QWidget#top { background: #000000; }"),
            scale));
        top.setObjectName(QStringLiteral("top"));
        top.setAttribute(Qt::WA_StyledBackground);
        auto* slider = new QSlider(Qt::Horizontal, &top);
        slider->setRange(0, 100);
        slider->setValue(50);
        slider->setGeometry(10, 10, 200, int(std::nearbyint(30 * scale)));
        top.resize(220, 60);
        top.show();
        const QImage shot = top.grab().toImage();
        // The handle is the white of the dark theme, border and fill.
        QRect handle;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if ((shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                    handle |= QRect(x, y, 1, 1);
        ASSERT_FALSE(handle.isEmpty());
        EXPECT_GE(handle.width(), int(12 * scale));
        for (const QPoint corner : {handle.topLeft(), handle.topRight(), handle.bottomLeft(), handle.bottomRight()})
            EXPECT_NE(shot.pixel(corner) & 0xFFFFFF, 0xFFFFFFu) << corner.x() << "," << corner.y();
    }
}

} // namespace

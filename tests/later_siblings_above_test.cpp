// A floating child kept beneath the siblings shown after it: one that
// shows without raising itself lies above it; the parent's laid-out parts,
// siblings already above it and siblings shown while it is hidden stay
// where they were.
#include "ui/later_siblings_above.h"

#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

qsizetype Level(const QWidget* w)
{
    return w->parentWidget()->children().indexOf(const_cast<QWidget*>(w));
}

struct Frame {
    QWidget frame;
    QWidget* body = new QWidget;
    // Made before the panel: beneath it until shown.
    QWidget* menu = new QWidget(&frame);
    QWidget* popup = new QWidget(&frame);
    QWidget* panel = new QWidget(&frame);

    Frame()
    {
        auto* column = new QVBoxLayout(&frame);
        column->addWidget(body);
        body->stackUnder(menu);
        menu->hide();
        popup->hide();
        new pq::LaterSiblingsAbove(panel);
        frame.resize(400, 300);
        frame.show();
        panel->raise();
    }
};

TEST(LaterSiblingsAbove, ASiblingShownWhileItShowsLiesAboveItWithoutRaisingItself)
{
    Frame f;
    ASSERT_LT(Level(f.menu), Level(f.panel));
    f.menu->show();
    EXPECT_GT(Level(f.menu), Level(f.panel));
    EXPECT_TRUE(f.panel->isVisible());
    // One made after it, shown later, lies above it too, and above the
    // one shown before it.
    auto* box = new QWidget(&f.frame);
    box->show();
    EXPECT_GT(Level(box), Level(f.panel));
    f.popup->show();
    EXPECT_GT(Level(f.popup), Level(f.panel));
    EXPECT_LT(Level(f.popup), Level(f.menu)) << "directly above the panel, beneath what lay above it";
}

TEST(LaterSiblingsAbove, LaidOutPartsAndSiblingsShownWhileItIsHiddenStayWhereTheyWere)
{
    Frame f;
    // The body shown again stays beneath it.
    f.body->hide();
    f.body->show();
    EXPECT_LT(Level(f.body), Level(f.panel));
    // Shown while the panel is hidden: the panel raised on opening covers it.
    f.panel->hide();
    f.menu->show();
    EXPECT_LT(Level(f.menu), Level(f.panel));
    f.panel->show();
    f.panel->raise();
    EXPECT_LT(Level(f.menu), Level(f.panel));
    // Already above it: left in its place.
    f.popup->raise();
    f.popup->hide();
    auto* box = new QWidget(&f.frame);
    box->show();
    f.popup->show();
    EXPECT_LT(Level(f.popup), Level(box));
    EXPECT_GT(Level(f.popup), Level(f.panel));
}

} // namespace

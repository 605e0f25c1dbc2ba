// The wheel over a scrolling panel scrolls it: a slider, spin box or combo
// box under the pointer takes the wheel only once it has the focus. Also
// on the window's right panel, where the sliders are the effect's.
#include "app/main_window.h"
#include "ui/widgets/panel_wheel.h"
#include "workspace/effect_panel.h"

#include "main_window_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// One notch of the wheel towards the user (down the panel), at the
// middle of `target`.
void Notch(QWidget* target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

struct Panel {
    QScrollArea area;
    QSlider* slider = nullptr;
    QSpinBox* spin = nullptr;
    QComboBox* combo = nullptr;

    Panel()
    {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addSpacing(400);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(40);
        slider->setFocusPolicy(Qt::ClickFocus);
        spin = new QSpinBox;
        spin->setValue(40);
        combo = new QComboBox;
        combo->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
        for (QWidget* w : {static_cast<QWidget*>(slider), static_cast<QWidget*>(spin), static_cast<QWidget*>(combo)})
            column->addWidget(w);
        column->addSpacing(400);
        area.setWidget(content);
        area.setWidgetResizable(true);
        area.resize(200, 300);
        pq::ScrollPanelWithWheel(&area);
        area.show();
        area.activateWindow();
        QApplication::processEvents();
        // The window gave its first control the focus.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    }

    int scrolled() const { return area.verticalScrollBar()->value(); }
};

TEST(PanelWheel, AControlWithoutTheFocusLetsThePanelScroll)
{
    Panel panel;
    int before = panel.scrolled();
    Notch(panel.slider);
    EXPECT_EQ(panel.slider->value(), 40);
    EXPECT_GT(panel.scrolled(), before);
    before = panel.scrolled();
    Notch(panel.spin);
    EXPECT_EQ(panel.spin->value(), 40);
    EXPECT_GT(panel.scrolled(), before);
    before = panel.scrolled();
    Notch(panel.combo);
    EXPECT_EQ(panel.combo->currentIndex(), 0);
    EXPECT_GT(panel.scrolled(), before);
}

TEST(PanelWheel, AFocusedControlTakesTheWheel)
{
    Panel panel;
    for (QWidget* control :
         {static_cast<QWidget*>(panel.slider), static_cast<QWidget*>(panel.spin), static_cast<QWidget*>(panel.combo)}) {
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        const int before = panel.scrolled();
        Notch(control);
        EXPECT_EQ(panel.scrolled(), before) << control->metaObject()->className();
    }
    EXPECT_NE(panel.slider->value(), 40);
    EXPECT_NE(panel.spin->value(), 40);
    EXPECT_NE(panel.combo->currentIndex(), 0);
}

// The wheel alone gives no focus: a spin box or combo box that took the
// focus from the wheel would take its first notch.
TEST(PanelWheel, TheWheelGivesSpinAndComboBoxesNoFocus)
{
    Panel panel;
    EXPECT_EQ(panel.spin->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(panel.combo->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(panel.slider->focusPolicy(), Qt::ClickFocus) << "a policy without the wheel is kept";
}

// A control added once the panel is watched is watched too.
TEST(PanelWheel, AControlAddedLaterIsWatched)
{
    Panel panel;
    auto* later = new QSlider(Qt::Horizontal, panel.area.widget());
    later->setRange(0, 100);
    later->setValue(10);
    later->setGeometry(0, 0, 150, 20);
    later->show();
    QApplication::processEvents();
    Notch(later);
    EXPECT_EQ(later->value(), 10);
    EXPECT_GT(panel.scrolled(), 0);
}

class RightPanelWheel : public testwindow::MainWindowTest {};

// The effect's sliders in the window's right panel: the wheel scrolls the
// panel over them and moves one only once a click has focused it.
TEST_F(RightPanelWheel, SlidersMoveOnlyOnceClicked)
{
    window->resize(1400, 500);
    QApplication::processEvents();
    QSlider* slider = window->effectPanel().sliders()[1];
    auto* scroll = window->findChild<QScrollArea*>(QStringLiteral("rightPanelScroll"));
    ASSERT_TRUE(scroll);
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the panel scrolls at this height";
    const int value = slider->value();
    Notch(slider);
    EXPECT_EQ(slider->value(), value);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(slider->focusPolicy(), Qt::ClickFocus);
    slider->setFocus(Qt::MouseFocusReason);
    const int scrolled = scroll->verticalScrollBar()->value();
    Notch(slider);
    EXPECT_NE(slider->value(), value);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
}

} // namespace

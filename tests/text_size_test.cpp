// The text window's size: the text field shows the text at the size the
// box holds, whether it was typed, stepped with - and +, or set by a drag
// on a corner of the text's box, at any interface size.
#include "app/editing_tools.h"
#include "app/interface_zoom.h"
#include "app/main_window.h"
#include "gfx/text_image.h"
#include "ui/interface_scale.h"
#include "workspace/document_actions.h"
#include "workspace/text_settings.h"
#include "workspace/text_tool.h"
#include "workspace/text_window.h"

#include "image_compare.h"
#include "main_window_fixture.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// started() opens a 400×300 dark document at 100 % and then the text window. processEvents lets
// the window's queued events run before the checks.
class TextSize : public testwindow::MainWindowTest {
protected:
    void prepare() override { window->resize(1200, 800); }
    void started() override
    {
        ASSERT_TRUE(window->documentActions().showAsNewDocument(testimg::MakeSolid(400, 300, 0xFF202020), 100));
        tool().toggleWindow();
        ASSERT_TRUE(tool().windowOpen());
        QApplication::processEvents();
    }

    pq::TextTool& tool() { return window->editingTools().text(); }
    pq::TextWindow& textWindow() { return *tool().window(); }
    QDoubleSpinBox* box() { return textWindow().sizeBox(); }
    QLineEdit* field() { return textWindow().textField(); }
    // This is the pixel size set on the field's font, which the tests compare with the tool's
    // stored size.
    int fieldPixels() { return field()->font().pixelSize(); }
    float size() { return tool().settings().fontSize; }

    // Replaces the box's text as a user types it.
    void type(const QString& text)
    {
        // Select-all makes the keys replace the whole value instead of adding to it. The focus
        // assert guards that the keys reach the box.
        box()->setFocus();
        ASSERT_TRUE(box()->hasFocus());
        box()->selectAll();
        QTest::keyClicks(box(), text);
    }
    // The focus leaves the box: typing ends.
    void leave()
    {
        // Moving the focus to the field is what ends typing here. The assert checks that the box
        // really lost it.
        field()->setFocus();
        ASSERT_FALSE(box()->hasFocus());
    }
    // Finds a step button by its caption; a missing caption fails the test.
    void click(const char* caption)
    {
        for (QToolButton* button : textWindow().findChildren<QToolButton*>())
            if (button->text() == QLatin1String(caption)) {
                button->click();
                return;
            }
        FAIL() << "no button " << caption;
    }
};

// The field starts at 24, the default size. Each "+" or "-" adds or removes 1: 36 goes to 37, then
// two "-" give 35.
TEST_F(TextSize, TheFieldFollowsTheBoxTypedAndStepped)
{
    EXPECT_EQ(fieldPixels(), 24);
    type(QStringLiteral("36"));
    EXPECT_EQ(box()->value(), 36.0);
    EXPECT_EQ(size(), 36.0f);
    EXPECT_EQ(fieldPixels(), 36);
    click("+");
    EXPECT_EQ(size(), 37.0f);
    EXPECT_EQ(fieldPixels(), 37);
    click("-");
    click("-");
    EXPECT_EQ(size(), 35.0f);
    EXPECT_EQ(fieldPixels(), 35);
    // Sizes the old field clipped at 48 pixels.
    type(QStringLiteral("120"));
    EXPECT_EQ(fieldPixels(), 120);
    click("+");
    EXPECT_EQ(fieldPixels(), 121);
}

// While the box has the focus a typed value is used as it stands, even outside the range. Leaving
// clamps it to the range 4–400: 500 gives 400 and 2 gives 4.
TEST_F(TextSize, ANumberOutsideTheRangeIsTakenUntilTypingEnds)
{
    type(QStringLiteral("500"));
    EXPECT_EQ(box()->cleanText(), QStringLiteral("500")) << "the box keeps what was typed";
    EXPECT_EQ(size(), 500.0f);
    EXPECT_EQ(fieldPixels(), 500);
    leave();
    EXPECT_EQ(box()->value(), 400.0);
    EXPECT_EQ(size(), 400.0f);
    EXPECT_EQ(fieldPixels(), 400);

    // With the box at its top already, typing past it and leaving gives the
    // top back.
    type(QStringLiteral("900"));
    EXPECT_EQ(fieldPixels(), 900);
    leave();
    EXPECT_EQ(size(), 400.0f);
    EXPECT_EQ(fieldPixels(), 400);

    type(QStringLiteral("2"));
    EXPECT_EQ(size(), 2.0f);
    EXPECT_EQ(fieldPixels(), 2);
    leave();
    EXPECT_EQ(box()->value(), 4.0);
    EXPECT_EQ(size(), 4.0f);
    EXPECT_EQ(fieldPixels(), 4);

    // The "+" steps from the box's value within its range.
    type(QStringLiteral("399"));
    leave();
    click("+");
    click("+");
    EXPECT_EQ(size(), 400.0f);
}

// Unlike 500, a value of 100000 is cut to gfx::kMaxTextSize while still typing. The non-null grabs
// show that both windows still render at that size.
TEST_F(TextSize, AnAbsurdSizeKeepsTheFieldAndTheCanvasDrawable)
{
    field()->setText(QStringLiteral("Big"));
    ASSERT_TRUE(tool().isActive());
    type(QStringLiteral("100000"));
    EXPECT_EQ(size(), gfx::kMaxTextSize) << "as large as text is drawn";
    EXPECT_EQ(fieldPixels(), int(gfx::kMaxTextSize));
    EXPECT_EQ(QFontInfo(field()->font()).pixelSize(), int(gfx::kMaxTextSize));
    EXPECT_GT(QFontMetrics(field()->font()).height(), int(gfx::kMaxTextSize));
    EXPECT_FALSE(textWindow().grab().isNull());
    EXPECT_FALSE(window->grab().isNull());
    leave();
    EXPECT_EQ(size(), 400.0f);
    EXPECT_EQ(fieldPixels(), 400);
}

TEST_F(TextSize, ACornerDragSetsTheBoxAndTheField)
{
    field()->setText(QStringLiteral("Grow"));
    ASSERT_TRUE(tool().isActive());
    const double zoom = doc().zoom;
    const QRectF start = pq::TextBoxOnCanvas(tool().settings(), doc().pan, zoom);
    // A press on the box's bottom-right corner picks handle 4.
    ASSERT_TRUE(tool().mousePressed(start.bottomRight()));
    // e = 100: 30 / zoom larger.
    tool().mouseMoved(Qt::LeftButton, start.bottomRight() + QPointF(100, 100));
    EXPECT_NEAR(size(), 24 + 30 / zoom, 1e-3);
    EXPECT_NEAR(box()->value(), size(), 0.005);
    // The field's pixel size is the fractional size rounded to the nearest integer.
    EXPECT_EQ(fieldPixels(), int(std::nearbyint(size())));
    // As far as the drag goes.
    tool().mouseMoved(Qt::LeftButton, start.bottomRight() + QPointF(3000, 3000));
    tool().mouseReleased();
    EXPECT_EQ(size(), 400.0f);
    EXPECT_EQ(box()->value(), 400.0);
    EXPECT_EQ(fieldPixels(), 400);
}

// The field's pixels are the size times the interface zoom: 30 × 1.25 = 37.5 gives 38, 30 × 1.5 =
// 45, and 30 × 1 = 30.
TEST_F(TextSize, TheFieldKeepsItsSizeInDesignUnitsAtAnyInterfaceSize)
{
    window->zoom().apply(1.25f, false);
    QApplication::processEvents();
    type(QStringLiteral("30"));
    EXPECT_EQ(size(), 30.0f) << "the size is the text's, in image pixels";
    EXPECT_EQ(fieldPixels(), 38); // 37.5, half to even
    window->zoom().apply(1.5f, false);
    EXPECT_EQ(fieldPixels(), 45);
    window->zoom().apply(1.0f, false);
    EXPECT_EQ(fieldPixels(), 30);
    // Puts the scale back to 1.0 so that later tests do not inherit this test's interface zoom.
    pq::SetInterfaceScale(1.0);
}

} // namespace

// The measures the caption sweep relies on, on widgets built here: the
// contrast ratio, the colours read from a picture, when a caption counts as
// cut, and the marquee's handling of captions just too wide.
#include "caption_fit_checks.h"

#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/theme_style.h"
#include "ui/widgets/caption_marquee.h"
#include "ui/widgets/icon_button.h"
#include "ui/widgets/wrapped_caption.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(CaptionFitChecks, ContrastRatioRunsFromOneToTwentyOne)
{
    EXPECT_NEAR(fitcheck::ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(fitcheck::ContrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0, 1e-9);
    // Either order; #767676 on white is the least grey that passes.
    EXPECT_GE(fitcheck::ContrastRatio(Qt::white, QColor(0x76, 0x76, 0x76)), fitcheck::kLeastContrast);
    EXPECT_LT(fitcheck::ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), fitcheck::kLeastContrast);
}

TEST(CaptionFitChecks, ThePictureGivesBackgroundAndTheTextColourThatStandsOut)
{
    QImage shot(40, 20, QImage::Format_RGB32);
    shot.fill(QColor(0x31, 0x41, 0x58));
    for (int x = 5; x < 15; ++x)
        shot.setPixel(x, 10, qRgb(0xD5, 0xD5, 0xD5));
    shot.setPixel(20, 10, qRgb(0x50, 0x50, 0x60)); // an edge pixel of a glyph
    const fitcheck::AreaContrast c = fitcheck::MeasureContrast(shot, QRect(0, 0, 40, 20));
    EXPECT_EQ(c.background, QColor(0x31, 0x41, 0x58));
    EXPECT_EQ(c.text, QColor(0xD5, 0xD5, 0xD5));
    EXPECT_GT(c.ratio, fitcheck::kLeastContrast);
    // An area of one colour has nothing standing out.
    EXPECT_DOUBLE_EQ(fitcheck::MeasureContrast(shot, QRect(25, 0, 10, 5)).ratio, 1.0);
}

// Text over a gradient or artwork: the background is the run of nearly
// equal colours, not the text's own colour that happens to be the most
// common single value.
TEST(CaptionFitChecks, AGradientCountsAsOneBackground)
{
    QImage shot(30, 10, QImage::Format_RGB32);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 10; ++y)
            shot.setPixel(x, y, qRgb(0x22 + (x + y) % 4, 0x2D + x % 3, 0x48 + y % 3));
    for (int x = 2; x < 28; ++x)
        for (int y = 4; y < 6; ++y)
            shot.setPixel(x, y, qRgb(0x77, 0x88, 0x99));
    const fitcheck::AreaContrast c = fitcheck::MeasureContrast(shot, shot.rect());
    EXPECT_EQ(c.text, QColor(0x77, 0x88, 0x99));
    EXPECT_NEAR(c.ratio, 3.7, 0.1);
}

// A grey text on a grey box: a finding while the box shows, none while it
// is faded out entirely, and one again as soon as any of it shows.
TEST(CaptionFitChecks, TextFadedOutEntirelyIsNotLookedAt)
{
    QWidget top;
    top.setStyleSheet(QStringLiteral("background: #808080;"));
    top.resize(120, 40);
    auto* box = new QWidget(&top);
    box->setGeometry(10, 5, 100, 30);
    auto* label = new QLabel(QStringLiteral("100%"), box);
    label->setStyleSheet(QStringLiteral("color: #8C8C8C; background: transparent;"));
    label->setGeometry(0, 0, 100, 30);
    auto* fade = new QGraphicsOpacityEffect(box);
    box->setGraphicsEffect(fade);
    top.show();
    for (const auto& [opacity, findings] : {std::pair{1.0, 1}, std::pair{0.0, 0}, std::pair{0.01, 1}}) {
        SCOPED_TRACE(opacity);
        fade->setOpacity(opacity);
        EXPECT_EQ(fitcheck::CheckTree(&top, top.grab().toImage()).size(), findings);
    }
}

// A grey caption in a scrolling list: looked at while its line shows
// whole, not while the list's edge cuts through it; a box that merely
// clips is no list.
TEST(CaptionFitChecks, ACaptionPartlyScrolledOutOfItsListIsNotLookedAt)
{
    QWidget top;
    top.setStyleSheet(QStringLiteral("background: #808080;"));
    top.resize(140, 60);
    auto* list = new QScrollArea(&top);
    list->setGeometry(0, 0, 140, 60);
    list->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->resize(120, 200);
    auto* label = new QLabel(QStringLiteral("Swap"), content);
    label->setStyleSheet(QStringLiteral("color: #8C8C8C; background: transparent;"));
    label->setGeometry(0, 0, 100, 30);
    list->setWidget(content);
    auto* clip = new QWidget(&top);
    clip->setGeometry(0, 0, 140, 60);
    clip->hide();
    auto* clipped = new QLabel(QStringLiteral("Swap"), clip);
    clipped->setStyleSheet(label->styleSheet());
    top.show();
    for (const auto& [y, findings] : {std::pair{10, 1}, std::pair{45, 0}, std::pair{-20, 0}, std::pair{0, 1}}) {
        SCOPED_TRACE(y);
        label->move(0, y);
        EXPECT_EQ(fitcheck::CheckTree(&top, top.grab().toImage()).size(), findings);
    }
    list->hide();
    clip->show();
    clipped->setGeometry(0, 45, 100, 30);
    EXPECT_EQ(fitcheck::CheckTree(&top, top.grab().toImage()).size(), 1) << "cut by a plain box";
}

TEST(CaptionFitChecks, ALabelIsCutOnceItsTextIsMoreThanAPixelWiderThanItsRoom)
{
    QLabel label(QStringLiteral("Font family"));
    label.setFont(pq::InterfaceFont(15));
    const double text = QFontMetricsF(label.font()).horizontalAdvance(label.text());
    for (const auto& [extra, fits] : {std::pair{1, true}, std::pair{0, true}, std::pair{-2, false}}) {
        label.resize(int(std::ceil(text)) + extra - 1, 24);
        SCOPED_TRACE(extra);
        const fitcheck::CaptionFit fit = fitcheck::FitOf(&label);
        EXPECT_TRUE(fit.hasCaption);
        EXPECT_EQ(fit.fits, fits);
        EXPECT_FALSE(fit.scrolls);
    }
    label.setText(QString());
    EXPECT_FALSE(fitcheck::FitOf(&label).hasCaption);
}

TEST(CaptionFitChecks, AButtonCaptionTrimmedIsCutAndOneScrollingIsNot)
{
    pq::IconButton button(QStringLiteral("crop"));
    button.setText(QStringLiteral("Redimensionner l'image"));
    button.resize(90, 30);
    fitcheck::CaptionFit fit = fitcheck::FitOf(&button);
    EXPECT_FALSE(fit.fits);
    EXPECT_FALSE(fit.scrolls);
    button.setCaptionOffset(0.0);
    fit = fitcheck::FitOf(&button);
    EXPECT_FALSE(fit.fits);
    EXPECT_TRUE(fit.scrolls);
}

TEST(CaptionFitChecks, ACaptionJustTooWideIsSetSmallerAndGetsItsFontBack)
{
    pq::MillisecondClock clock = [] { return qint64(1); };
    pq::MarqueeGroup group("test", clock, pq::MarqueeRules{8, 8, 50, true});
    QWidget parent;
    auto* label = new QLabel(QStringLiteral("Rotation à gauche"), &parent);
    label->setFont(pq::InterfaceFont(14));
    const double text = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    parent.show();
    // Three pixels too wide: within the margin, so shrunk, not scrolled.
    label->setGeometry(0, 0, int(std::ceil(text)) - 3, 24);
    group.setUp({label});
    ASSERT_EQ(group.size(), 1);
    EXPECT_FALSE(group.scrolls(0));
    EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()), label->width());
    group.tearDown();
    EXPECT_EQ(label->font().pixelSize(), 14);
    // Wide enough: nothing is taken.
    label->setGeometry(0, 0, int(std::ceil(text)) + 1, 24);
    group.setUp({label});
    EXPECT_EQ(group.size(), 0);
}

TEST(CaptionFitChecks, MarqueeMarginsFollowTheInterfaceSize)
{
    pq::MillisecondClock clock = [] { return qint64(1); };
    pq::MarqueeGroup group("test", clock, pq::MarqueeRules{8, 8, 50, false});
    QWidget parent;
    auto* label = new QLabel(QStringLiteral("Ajouter une texture"), &parent);
    label->setFont(pq::InterfaceFont(14));
    parent.show();
    // At half size 8 units are 4 pixels: 5 pixels too wide scrolls, 3 do not.
    pq::ScaleWidgetTree(&parent, 0.5);
    const double text = QFontMetricsF(label->font()).horizontalAdvance(label->text());
    label->setGeometry(0, 0, int(std::ceil(text)) - 5, 12);
    group.setUp({label});
    ASSERT_EQ(group.size(), 1);
    EXPECT_TRUE(group.scrolls(0));
    group.tearDown();
    label->setGeometry(0, 0, int(std::ceil(text)) - 3, 12);
    group.setUp({label});
    EXPECT_EQ(group.size(), 0);
    group.tearDown();
    pq::ScaleWidgetTree(&parent, 1.0);
}

TEST(CaptionFitChecks, AFittedButtonStartsFromItsSizeAtTheInterfaceSizeOfTheMoment)
{
    QWidget parent;
    auto* button = new QPushButton(QStringLiteral("Manual brush"), &parent);
    button->setFont(pq::InterfaceFont(14));
    button->resize(200, 36);
    pq::AutoFitControlText(button);
    EXPECT_EQ(button->font().pixelSize(), 14);
    // At half size the base is 7 pixels, not the 14 of the first fit.
    pq::ScaleWidgetTree(&parent, 0.5);
    pq::AutoFitControlText(button);
    EXPECT_EQ(button->font().pixelSize(), 7);
    pq::ScaleWidgetTree(&parent, 1.0);
    pq::AutoFitControlText(button);
    EXPECT_EQ(button->font().pixelSize(), 14);
}

// A part of a window is looked at alone: its own captions, with what lies
// over them from elsewhere in the window; controls switched off are not
// measured for contrast.
TEST(CaptionFitChecks, APartOfAWindowAndControlsSwitchedOff)
{
    QWidget top;
    top.setStyleSheet(QStringLiteral("background: #808080;"));
    top.resize(300, 60);
    auto* part = new QWidget(&top);
    part->setGeometry(150, 0, 150, 60);
    auto* faint = new QLabel(QStringLiteral("Erase"), part);
    faint->setStyleSheet(QStringLiteral("color: #8C8C8C; background: transparent;"));
    faint->setGeometry(10, 10, 100, 30);
    auto* outside = new QLabel(QStringLiteral("Swap"), &top);
    outside->setStyleSheet(faint->styleSheet());
    outside->setGeometry(10, 10, 100, 30);
    top.show();
    const QImage shot = top.grab(part->geometry()).toImage();
    EXPECT_EQ(fitcheck::CheckTree(part, shot).size(), 1);
    faint->setEnabled(false);
    EXPECT_TRUE(fitcheck::CheckTree(part, top.grab(part->geometry()).toImage()).isEmpty());
    // Covered by a sibling of the part: not what the user reads.
    faint->setEnabled(true);
    auto* cover = new QWidget(&top);
    cover->setGeometry(150, 0, 150, 60);
    cover->show();
    EXPECT_TRUE(fitcheck::CheckTree(part, top.grab(part->geometry()).toImage()).isEmpty());
}

// The rows of a list: a row's caption wider than the room the row leaves
// for text is cut, a faint one is found, a row switched off is not
// measured.
TEST(CaptionFitChecks, ListRowsMustFitAndStandOut)
{
    QListWidget list;
    list.setStyleSheet(QStringLiteral("QListWidget { background: #FFFFFF; color: #111111; border: none; }"));
    list.resize(120, 100);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.addItem(QStringLiteral("Watercolor"));
    list.addItem(QStringLiteral("Impasto brushstrokes and more"));
    list.show();
    QStringList found = fitcheck::CheckTree(&list, list.grab().toImage());
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral("Impasto"))) << found[0].toStdString();
    list.item(1)->setText(QStringLiteral("Cartoon"));
    list.item(0)->setForeground(QColor(0xDD, 0xDD, 0xDD));
    found = fitcheck::CheckTree(&list, list.grab().toImage());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].contains(QStringLiteral("contrast"))) << found[0].toStdString();
    list.item(0)->setFlags(list.item(0)->flags() & ~Qt::ItemIsEnabled);
    EXPECT_TRUE(fitcheck::CheckTree(&list, list.grab().toImage()).isEmpty());
}

// A menu's entries, the one under the mouse too, must stand out from
// their rows.
TEST(CaptionFitChecks, MenuEntriesStandOutFromTheirRows)
{
    QMenu menu;
    menu.setStyleSheet(QStringLiteral("QMenu { background: #1F2937; color: #E5E7EB; }"
                                      "QMenu::item:selected { background: #61B9D2; color: #FFFFFF; }"));
    menu.addAction(QStringLiteral("Cut"));
    menu.addAction(QStringLiteral("Copy"));
    menu.popup(QPoint(0, 0));
    QApplication::processEvents();
    EXPECT_TRUE(fitcheck::CheckTree(&menu, menu.grab().toImage()).isEmpty());
    menu.setActiveAction(menu.actions().value(0));
    const QStringList found = fitcheck::CheckTree(&menu, menu.grab().toImage());
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].contains(QStringLiteral("\"Cut\""))) << found[0].toStdString();
    menu.close();
}

// "&Green:" of a label with a buddy shows as "Green:".
TEST(CaptionFitChecks, ALabelWithABuddyShowsItsMnemonicAsAnUnderline)
{
    QWidget top;
    auto* label = new QLabel(QStringLiteral("&Green:"), &top);
    auto* field = new QLineEdit(&top);
    label->setFont(pq::InterfaceFont(13));
    const double shown = QFontMetricsF(label->font()).horizontalAdvance(QStringLiteral("Green:"));
    label->resize(int(std::ceil(shown)), 20);
    EXPECT_FALSE(fitcheck::FitOf(label).fits) << "without a buddy the & shows";
    label->setBuddy(field);
    EXPECT_TRUE(fitcheck::FitOf(label).fits);
    EXPECT_EQ(fitcheck::FitOf(label).text, QStringLiteral("Green:"));
}

// A push button's caption has the room its style sheet's padding and
// border leave, not the button's whole width.
TEST(CaptionFitChecks, AButtonsPaddingIsNoRoomForItsCaption)
{
    QPushButton button(QStringLiteral("Abbrechen"));
    button.setFont(pq::InterfaceFont(13, QFont::Medium));
    const double text = QFontMetricsF(button.font()).horizontalAdvance(button.text());
    const int width = int(std::ceil(text)) + 10;
    button.resize(width, 36);
    button.setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #545F72; padding: 6px 2px; }"));
    button.ensurePolished();
    EXPECT_TRUE(fitcheck::FitOf(&button).fits);
    button.setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #545F72; padding: 6px 14px; }"));
    const fitcheck::CaptionFit fit = fitcheck::FitOf(&button);
    EXPECT_FALSE(fit.fits);
    EXPECT_EQ(fit.room, width - 2 * 14 - 2);
}

// A combo box's list too short for its three entries hides the last
// behind its scroll arrows: cut, though the list scrolls. A list that
// holds more entries than the box shows at once may scroll to them.
TEST(CaptionFitChecks, AComboListShowsItsEntriesWhole)
{
    QWidget top;
    auto* combo = new QComboBox(&top);
    combo->addItems({QStringLiteral("Best Fit"), QStringLiteral("Stretch to Fill"), QStringLiteral("Original Size")});
    combo->setGeometry(0, 0, 160, 26);
    combo->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView { background: #FFFFFF; color: #111111;"
                                        " selection-background-color: #1E40AF; selection-color: #FFFFFF; }"));
    top.resize(200, 60);
    top.show();
    combo->showPopup();
    QApplication::processEvents();
    QAbstractItemView* view = combo->view();
    QWidget* popup = view->window();
    EXPECT_TRUE(fitcheck::CheckTree(popup, popup->grab().toImage()).isEmpty());
    const int row = view->visualRect(view->model()->index(0, 0)).height();
    popup->resize(popup->width(), popup->height() - row);
    QApplication::processEvents();
    ASSERT_GT(view->verticalScrollBar()->maximum(), 0);
    const QStringList found = fitcheck::CheckTree(popup, popup->grab().toImage());
    ASSERT_FALSE(found.isEmpty());
    EXPECT_TRUE(found.last().contains(QStringLiteral("Original Size"))) << found.join(u'\n').toStdString();
    combo->setMaxVisibleItems(2);
    EXPECT_TRUE(fitcheck::CheckTree(popup, popup->grab().toImage()).isEmpty());
    combo->hidePopup();
}

// A caption sized to its text beside a switch placed apart from it: its
// text runs into the switch once the switch stands less than its width
// away, not when it stands clear. A label's own box may reach past its
// text.
TEST(CaptionFitChecks, ACaptionMustNotRunIntoTheControlBesideIt)
{
    QWidget top;
    top.resize(300, 40);
    auto* caption = new QLabel(QStringLiteral("ドロップシャドウ"), &top);
    caption->setFont(pq::InterfaceFont(15));
    caption->move(10, 10);
    caption->adjustSize();
    auto* toggle = new QWidget(&top);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->resize(40, 20);
    top.show();
    const int textEnd = caption->x() + int(QFontMetricsF(caption->font()).horizontalAdvance(caption->text()));
    for (const auto& [x, findings] : {std::pair{textEnd - 4, 1}, std::pair{textEnd + 1, 0}}) {
        SCOPED_TRACE(x);
        toggle->move(x, 10);
        const QStringList found = fitcheck::CheckTree(&top, QImage());
        EXPECT_EQ(found.size(), findings) << found.join(u'\n').toStdString();
    }
    // A label's box over the caption's text, its own text clear of it.
    toggle->hide();
    auto* wide = new QLabel(QStringLiteral("Font size"), &top);
    wide->setGeometry(caption->x(), 10, 280, 20);
    wide->setAlignment(Qt::AlignRight);
    wide->show();
    EXPECT_TRUE(fitcheck::CheckTree(&top, QImage()).isEmpty());
}

// A panel that scrolls only up and down: a control its content holds may
// not lie beyond its right edge, as when a button as wide as its caption
// widens the content.
TEST(CaptionFitChecks, NothingLiesBeyondTheRightEdgeOfAViewThatDoesNotScrollSideways)
{
    QScrollArea view;
    view.resize(200, 150);
    view.setFrameShape(QFrame::NoFrame);
    view.setWidgetResizable(true);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral("Charger des pinceaux personnalisés"), content);
    column->addWidget(button);
    view.setWidget(content);
    view.show();
    QApplication::processEvents();
    for (const auto& [width, findings] : {std::pair{200, 0}, std::pair{201, 1}}) {
        SCOPED_TRACE(width);
        button->setFixedWidth(width);
        QApplication::processEvents();
        const QStringList found = fitcheck::CheckTree(&view, QImage()).filter(QStringLiteral("right edge"));
        EXPECT_EQ(found.size(), findings) << found.join(u'\n').toStdString();
    }
    // Once it scrolls sideways, what lies beyond is reached.
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QApplication::processEvents();
    EXPECT_TRUE(fitcheck::CheckTree(&view, QImage()).filter(QStringLiteral("right edge")).isEmpty());
}

TEST(CaptionFitChecks, APictureWiderThanItsLabelIsCut)
{
    QWidget top;
    auto* logo = new QLabel(&top);
    QPixmap picture(120, 30);
    picture.fill(Qt::blue);
    logo->setPixmap(picture);
    top.show();
    for (const auto& [width, findings] : {std::pair{120, 0}, std::pair{118, 1}}) {
        SCOPED_TRACE(width);
        logo->setGeometry(0, 0, width, 30);
        EXPECT_EQ(fitcheck::CheckTree(&top, QImage()).size(), findings);
    }
}

// A caption fitted while its button had not its room yet is shrunk though
// it fits the button it has now; fitted again, it takes its size back. A
// button that shares the smaller font of the one beside it keeps it.
TEST(CaptionFitChecks, ACaptionShrunkThoughItFitsIsFound)
{
    QWidget top;
    top.resize(400, 60);
    auto* restore = new QPushButton(QStringLiteral("Wiederherstellen"), &top);
    restore->setFont(pq::InterfaceFont(14));
    restore->setGeometry(0, 0, 60, 20);
    pq::AutoFitControlText(restore);
    restore->setGeometry(0, 0, 200, 36);
    top.show();
    QStringList found = fitcheck::CheckTree(&top, QImage());
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found[0].contains(QStringLiteral("shrunk"))) << found[0].toStdString();
    pq::AutoFitControlText(restore);
    EXPECT_TRUE(fitcheck::CheckTree(&top, QImage()).isEmpty());

    // Beside a button whose caption needs the smaller size.
    auto* load = new QPushButton(QStringLiteral("Charger des pinceaux personnalisés"), &top);
    load->setFont(pq::InterfaceFont(14));
    load->setGeometry(210, 0, 90, 36);
    load->show();
    pq::AutoFitControlText(load);
    restore->setFont(load->font());
    found = fitcheck::CheckTree(&top, QImage());
    EXPECT_TRUE(found.filter(QStringLiteral("shrunk")).isEmpty()) << found.join(u'\n').toStdString();
}

// A button's caption broken into lines fits while its lines fit the
// button's room; drawn on one line it would not.
TEST(CaptionFitChecks, AWrappedButtonCaptionIsMeasuredInItsLines)
{
    QPushButton button(QStringLiteral("Load custom brushes"));
    button.setFont(pq::InterfaceFont(14));
    button.setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px 4px; }"));
    const QFontMetricsF metrics(button.font());
    button.resize(int(std::ceil(metrics.horizontalAdvance(QStringLiteral("Load custom")))) + 10, 44);
    button.ensurePolished();
    EXPECT_FALSE(fitcheck::FitOf(&button).fits);
    pq::SetCaptionWrapped(&button);
    EXPECT_TRUE(fitcheck::FitOf(&button).fits);
    button.resize(button.width(), int(metrics.height()) * 2 - 2);
    EXPECT_FALSE(fitcheck::FitOf(&button).fits) << "two lines in the height of less than two";
}

} // namespace

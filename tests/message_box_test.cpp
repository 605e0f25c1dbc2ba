// The program's message boxes: themed with or without a parent, sized for
// the interface, Yes/No defaulting to No.
#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/language_lists.h"
#include "ui/message_box.h"
#include "ui/theme.h"
#include "ui/theme_style.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Shows the box and processes events so it is laid out and painted before the grab, then samples a
// pixel three in from the left edge at half its height.
QRgb BackgroundOf(QMessageBox& box)
{
    box.show();
    QApplication::processEvents();
    // The alpha byte is forced to 0xFF so the sample compares equal with QColor::rgb(), which
    // always reports full alpha.
    return box.grab().toImage().pixel(3, box.height() / 2) | 0xFF000000u;
}

TEST(MessageBox, FollowsTheThemeWithoutAParent)
{
    // The global theme mode is saved here and put back after the loop, so later tests start from
    // the theme they found.
    const pq::ThemeMode saved = pq::gThemeMode;
    for (const pq::ThemeMode mode : {pq::ThemeMode::Dark, pq::ThemeMode::Light}) {
        pq::gThemeMode = mode;
        // A null parent means the box cannot take its colours from a parent window; the theme has
        // to reach it directly.
        auto box = pq::MakeMessageBox(nullptr, QStringLiteral("Parameters saved successfully!"), false);
        EXPECT_EQ(BackgroundOf(*box), pq::CurrentPalette().raised.rgb()) << int(mode);
    }
    pq::gThemeMode = saved;
}

TEST(MessageBox, SizedForTheInterfaceAndMarksItsButtons)
{
    // The interface scale is process-wide, so it is saved and restored around both passes.
    const double saved = pq::InterfaceScale();
    for (const double scale : {1.0, 1.5}) {
        pq::SetInterfaceScale(scale);
        auto box = pq::MakeMessageBox(nullptr, QStringLiteral("No printer is installed."), false);
        box->show();
        QApplication::processEvents();
        // qt_msgbox_label is the object name QMessageBox gives its text label, the only way to
        // reach it from outside.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        // Every expected size goes through pq::Units, so the same checks hold at 1.0 and at 1.5.
        EXPECT_GE(label->width(), pq::Units(pq::kMessageBoxWidth)) << scale;
        EXPECT_EQ(label->font().pixelSize(), pq::Units(15)) << scale;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->property("role").toString(), QStringLiteral("primary"));
        EXPECT_GE(ok->height(), pq::Units(32)) << scale;
    }
    pq::SetInterfaceScale(saved);
}

// A line a little longer than the least width is kept whole on its line;
// one longer than the widest box wraps within it.
TEST(MessageBox, ALineIsKeptWholeUpToTheWidestBox)
{
    const double saved = pq::InterfaceScale();
    for (const double scale : {0.5, 1.0}) {
        SCOPED_TRACE(scale);
        pq::SetInterfaceScale(scale);
        const QFontMetricsF metrics(pq::InterfaceFont(pq::Units(15)));
        QString line = QStringLiteral("Load and discard them");
        // Grows the line by " again" until it is just wider than the least box width, wider by
        // less than one added word.
        while (metrics.horizontalAdvance(line) <= pq::Units(pq::kMessageBoxWidth))
            line += QStringLiteral(" again");
        QString longer = line;
        // The longer text must exceed the widest box by more than 10 so it cannot fit on one line
        // and has to wrap.
        while (metrics.horizontalAdvance(longer) <= pq::Units(pq::kMessageBoxMaxWidth) + 10)
            longer += QStringLiteral(" again");
        for (const QString& text : {line, longer}) {
            // The first line of the text stays short, so only the grown line decides how wide the
            // label must be.
            auto box = pq::MakeMessageBox(nullptr, QStringLiteral("There are unsaved changes.\n") + text, true);
            box->show();
            QApplication::processEvents();
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            const double needed = metrics.horizontalAdvance(text);
            if (text == line) {
                // The added 1 absorbs rounding between the label's whole-pixel rect and the
                // fractional text advance.
                EXPECT_GE(label->contentsRect().width() + 1, needed) << "whole";
            } else {
                // Wrapping must not come from the label widening itself past the widest box.
                EXPECT_LE(label->minimumWidth(), pq::Units(pq::kMessageBoxMaxWidth));
                // Lays the text out word-wrapped in the label's own rect; a word that could not
                // break would come back wider than that rect.
                const QRect laid = metrics.boundingRect(QRectF(label->contentsRect()), Qt::TextWordWrap, text).toAlignedRect();
                EXPECT_LE(laid.width(), label->contentsRect().width() + 1) << "wrapped within the box";
            }
        }
    }
    pq::SetInterfaceScale(saved);
}

TEST(MessageBox, AQuestionDefaultsToNo)
{
    auto box = pq::MakeMessageBox(nullptr, QStringLiteral("Replace it?"), true);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    EXPECT_EQ(box->button(QMessageBox::Yes)->property("role").toString(), QStringLiteral("primary"));
    EXPECT_EQ(box->button(QMessageBox::No)->property("role").toString(), QStringLiteral("ghost"));
}

// The toolkit's captions are English; the boxes answer in the interface language.
TEST(MessageBox, ButtonsSpeakTheInterfaceLanguage)
{
    const pq::LanguageLists lists;
    // Each row holds a language code and the captions expected for Yes and No in it.
    const struct {
        const char* code;
        const char* yes;
        const char* no;
    } cases[] = {{"en", "Yes", "No"}, {"pl", "Tak", "Nie"}, {"fr", "Oui", "Non"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        // Translations start empty on every pass so no words carry over from the previous
        // language; they are cleared again after the loop.
        pq::ClearTranslations();
        pq::SetCurrentLanguage(code);
        pq::BuildTranslations(lists.english, *lists.listOf(code));
        pq::AddBuiltInTranslations(code);
        auto question = pq::MakeMessageBox(nullptr, QStringLiteral("Replace it?"), true);
        EXPECT_EQ(question->button(QMessageBox::Yes)->text(), QString::fromUtf8(c.yes));
        EXPECT_EQ(question->button(QMessageBox::No)->text(), QString::fromUtf8(c.no));
        auto message = pq::MakeMessageBox(nullptr, QStringLiteral("Saved."), false);
        // OK is compared with pq::Translate rather than a fixed caption, so the table only needs
        // Yes and No per language.
        EXPECT_EQ(message->button(QMessageBox::Ok)->text(), pq::Translate(QStringLiteral("OK")));
    }
    pq::ClearTranslations();
    pq::SetCurrentLanguage(QStringLiteral("en"));
}

// A style that gives dialog buttons their stock icons, as desktop themes do.
class StockIconStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Says yes to dialog buttons having icons and leaves every other hint to the wrapped Fusion
    // style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// No box shows a picture beside its text: a question's "?" was the one
// that did.
TEST(MessageBox, NoBoxShowsAPicture)
{
    for (const bool question : {false, true}) {
        auto box = pq::MakeMessageBox(nullptr, QStringLiteral("There are unsaved changes.\nExit anyway?"), question);
        // A custom pixmap can be set while icon() still reports NoIcon, so both are checked.
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon) << question;
        EXPECT_TRUE(box->iconPixmap().isNull()) << question;
    }
}

// The buttons show their captions alone, where the style would set a stock
// icon beside them (the OK tick sat against "OK").
TEST(MessageBox, ButtonsCarryNoStockIcon)
{
    const QString savedStyle = QApplication::style()->name();
    // QApplication takes ownership of the new style; the saved name is used to put the previous
    // style back afterwards.
    QApplication::setStyle(new StockIconStyle(QStringLiteral("Fusion")));
    for (const bool question : {false, true}) {
        auto box = pq::MakeMessageBox(nullptr, QStringLiteral("Batch complete: 3 of 3 images processed."), question);
        // The box is shown first, so any icon the style would give its buttons during showing is
        // already in place when they are checked.
        box->show();
        QApplication::processEvents();
        for (QAbstractButton* button : box->buttons())
            EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
    }
    QApplication::setStyle(savedStyle);
}

} // namespace

// The toolkit's own dialogs look like the program's: number boxes with
// their arrows, no stock pictures on buttons and boxes, and completion
// lists in the theme's colours.
#include "ui/interface_scale.h"
#include "ui/program_style.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/dialog_room.h"
#include "ui/toolkit_dialogs.h"

#include "event_loop.h"
#include "scale_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QColorDialog>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testloop::ProcessUntil;

// Pixels of `image` inside `area` within a small distance of `color`.
int PixelsNear(const QImage& image, const QRect& area, const QColor& color)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green())
                    + std::abs(pixel.blue() - color.blue()) < 40)
                ++count;
        }
    return count;
}

using pqtest::ScaleGuard;

// The colour dialog opens over the main window, whose sheet gives number
// boxes a field of their own: the arrows are drawn into it at every size.
TEST(ToolkitDialogLook, TheColourDialogsNumberBoxesHaveArrows)
{
    const ScaleGuard guard;
    // The arrows' grey (ui/spin_arrows).
    const QColor arrow(0x8A, 0x94, 0xA3);
    for (const double scale : {1.25, 1.5}) {
        SCOPED_TRACE(scale);
        pq::SetInterfaceScale(scale);
        QWidget window;
        pq::SetDesignStyleSheet(&window, pq::ThemeStyleSheet(pq::ThemeStyleResourceName()));
        QColorDialog dialog(Qt::white, &window);
        dialog.setOption(QColorDialog::ShowAlphaChannel);
        pq::FitToolkitDialog(dialog);
        dialog.show();
        QApplication::processEvents();
        const QList<QAbstractSpinBox*> boxes = dialog.findChildren<QAbstractSpinBox*>();
        ASSERT_GE(boxes.size(), 7);
        for (QAbstractSpinBox* box : boxes) {
            QStyleOptionSpinBox option;
            option.initFrom(box);
            option.subControls = QStyle::SC_All;
            option.buttonSymbols = box->buttonSymbols();
            option.frame = box->hasFrame();
            for (const QStyle::SubControl part : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
                const QRect button = box->style()->subControlRect(QStyle::CC_SpinBox, &option, part, box);
                ASSERT_FALSE(button.isEmpty());
                EXPECT_GT(PixelsNear(box->grab().toImage(), button, arrow), 4) << part;
            }
        }
    }
}

// A style that gives dialog buttons and message boxes their stock
// pictures, as desktop themes do.
class StockIconStyle : public QProxyStyle {
public:
    StockIconStyle() : QProxyStyle(QStringLiteral("Fusion")) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

void ExpectNoButtonIcons(const QWidget& dialog, const char* name)
{
    const QList<QDialogButtonBox*> rows = dialog.findChildren<QDialogButtonBox*>();
    ASSERT_FALSE(rows.isEmpty()) << name;
    for (const QDialogButtonBox* row : rows)
        for (const QAbstractButton* button : row->buttons())
            EXPECT_TRUE(button->icon().isNull()) << name << ": " << button->text().toStdString();
}

// The program's style over one with stock pictures: the toolkit's dialogs
// and boxes show none, where the style under it would; the file dialog's
// tool buttons keep theirs.
TEST(ToolkitDialogLook, NoDialogButtonOrBoxCarriesAStockIcon)
{
    const QString savedStyle = QApplication::style()->name();
    QApplication::setStyle(new StockIconStyle); // owned by the application
    {
        const QDialogButtonBox stock(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        ASSERT_FALSE(stock.button(QDialogButtonBox::Ok)->icon().isNull()) << "the style under it gives pictures";
    }
    QApplication::setStyle(new pq::ProgramStyle(new StockIconStyle)); // owned by the application

    QColorDialog colours;
    pq::FitToolkitDialog(colours);
    ExpectNoButtonIcons(colours, "colour dialog");

    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    pq::FitFileDialog(files);
    ExpectNoButtonIcons(files, "file dialog");
    const auto* back = files.findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->icon().isNull()) << "tool buttons keep their pictures";

    QWidget holder;
    new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No
                             | QDialogButtonBox::Save | QDialogButtonBox::Discard | QDialogButtonBox::Close,
                         &holder); // owned by the holder
    ExpectNoButtonIcons(holder, "every standard button");

    // A box of the toolkit's own, as a failed start shows one.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Pastelloquin"), QStringLiteral("Failed to register font"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_TRUE(box.iconPixmap().isNull());
    ExpectNoButtonIcons(box, "message box");
    QApplication::setStyle(savedStyle);
}

// The list of names the file name field completes from is a window of
// its own: it takes the theme's colours and the interface size, and its
// first paint shows its rows.
TEST(ToolkitDialogLook, TheCompletionListFollowsTheTheme)
{
    const ScaleGuard guard;
    const pq::ThemeMode savedMode = pq::gThemeMode;
    QTemporaryDir folder;
    for (const char* name : {"hello.jpg", "help.png", "hut.png"})
        QFile(QDir(folder.path()).filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    for (const pq::ThemeMode mode : {pq::ThemeMode::Dark, pq::ThemeMode::Light}) {
        for (const double scale : {0.5, 1.0}) {
            SCOPED_TRACE(::testing::Message() << int(mode) << " " << scale);
            pq::gThemeMode = mode;
            pq::SetInterfaceScale(scale);
            const pq::UiPalette& theme = pq::CurrentPalette();
            QFileDialog dialog;
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setDirectory(folder.path());
            pq::FitFileDialog(dialog);
            const auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            dialog.show();
            ASSERT_TRUE(ProcessUntil([&] { return files->model()->rowCount(files->rootIndex()) == 3; }));
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, QStringLiteral("h"));
            QApplication::sendEvent(edit, &key);
            QAbstractItemView* list = edit->completer()->popup();
            ASSERT_TRUE(list->isVisible());
            EXPECT_EQ(list->palette().color(QPalette::Base), theme.raised);
            EXPECT_EQ(list->palette().color(QPalette::Text), theme.text);
            EXPECT_EQ(list->iconSize(), QSize(pq::Units(16), pq::Units(16)));
            EXPECT_EQ(list->font().pixelSize(), pq::Units(pq::kInterfaceFontSize));
            // Its first paint, before the event loop has turned.
            const QImage shot = list->grab().toImage();
            const QRect rows = list->viewport()->geometry();
            EXPECT_GT(PixelsNear(shot, rows, theme.raised), rows.width() * rows.height() / 2) << "the theme's ground";
            EXPECT_GT(PixelsNear(shot, rows, theme.text), 2) << "names on it";
            list->hide();
        }
    }
    pq::gThemeMode = savedMode;
}

} // namespace

// The script editor's own menu of the script text: where a right press
// opens it and where it moves to near the edges, its size at each interface
// size, its colours and cursor, the four edits of its rows and the presses
// that hide it.
#include "app/script_editor/script_context_menu.h"
#include "app/script_editor/script_editor.h"
#include "platform/numeric.h"
#include "ui/dictionary.h"
#include "ui/interface_scale.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "caption_fit_checks.h"

using namespace pq;

namespace {

void RightPress(QWidget* where, QPoint at)
{
    QTest::mouseClick(where, Qt::RightButton, {}, at);
}

QColor PixelOf(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

// A spot of a row's ground clear of its caption and its round corners.
QPoint RowGround(const QWidget* row)
{
    return QPoint(row->x() + row->width() - row->height() / 2, row->y() + row->height() / 2);
}

class ContextMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor = std::make_unique<ScriptEditor>(nullptr, [] { return false; });
        editor->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        SetInterfaceScale(1.0);
        gThemeMode = ThemeMode::Dark;
    }
    ScriptContextMenu* menu() const { return editor->contextMenu(); }
    QWidget* text() const { return editor->memo()->viewport(); }
    QWidget* background() const { return editor->findChild<QFrame*>(QStringLiteral("BackgroundRect")); }
    // Clicks a row as the user does.
    void pick(int row)
    {
        RightPress(text(), QPoint(30, 30));
        ASSERT_TRUE(menu()->isVisible());
        QTest::mouseClick(menu()->row(row), Qt::LeftButton, {}, QPoint(20, 10));
    }
    void select(int from, int to)
    {
        QTextCursor cursor = editor->memo()->textCursor();
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        editor->memo()->setTextCursor(cursor);
    }

    std::unique_ptr<ScriptEditor> editor;
};

// The script, its scroll bars, and a small room of its own for the places
// near the edges.
struct Room {
    explicit Room(QSize size)
    {
        parent.resize(size);
        memo.setGeometry(QRect(QPoint(0, 0), size));
        parent.show();
        QApplication::processEvents();
    }
    // Opens the menu at a spot of the room, as near as the text has it.
    QPoint openAt(QPoint inRoom)
    {
        QWidget* text = memo.viewport();
        RightPress(text, text->mapFrom(&parent, inRoom));
        return text->mapTo(&parent, text->mapFrom(&parent, inRoom));
    }
    QWidget parent;
    QPlainTextEdit memo{&parent};
    ScriptContextMenu menu{&memo, &parent};
};

} // namespace

TEST_F(ContextMenu, ARightPressInTheScriptOpensTheEditorsOwnMenuThere)
{
    ASSERT_FALSE(menu()->isVisible());
    RightPress(text(), QPoint(40, 50));
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no toolkit menu";
    EXPECT_EQ(menu()->geometry(), QRect(text()->mapTo(background(), QPoint(40, 50)), QSize(172, 124)));
    const QStringList captions{"Cut", "Copy", "Paste", "Select all"};
    for (int i = 0; i < ScriptContextMenu::kRowCount; ++i) {
        QWidget* row = menu()->row(i);
        EXPECT_EQ(row->geometry(), QRect(6, 6 + 28 * i, 160, 28)) << i;
        EXPECT_EQ(row->findChild<QLabel*>()->text(), captions[i]);
        EXPECT_EQ(row->cursor().shape(), Qt::PointingHandCursor) << i;
    }
    EXPECT_EQ(menu()->cursor().shape(), Qt::ArrowCursor) << "not the text's I-beam";
    // The scroll bars are the script's too: their toolkit menu never shows.
    editor->memo()->setPlainText(QStringLiteral("# a line\n").repeated(200));
    QApplication::processEvents();
    QScrollBar* bar = editor->memo()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->contextMenuPolicy(), Qt::PreventContextMenu);
    RightPress(bar, QPoint(3, 40));
    EXPECT_EQ(menu()->pos(), bar->mapTo(background(), QPoint(3, 40)));
}

TEST_F(ContextMenu, ItsRowsCutCopyPasteAndSelectAll)
{
    editor->memo()->setPlainText(QStringLiteral("alpha beta"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    select(6, 10);
    pick(0);
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(clipboard->text(), QStringLiteral("beta"));
    EXPECT_EQ(editor->memo()->toPlainText(), QStringLiteral("alpha "));

    select(0, 5);
    pick(1);
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(clipboard->text(), QStringLiteral("alpha"));
    EXPECT_EQ(editor->memo()->toPlainText(), QStringLiteral("alpha "));

    editor->memo()->moveCursor(QTextCursor::End);
    pick(2);
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(editor->memo()->toPlainText(), QStringLiteral("alpha alpha"));

    pick(3);
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_EQ(editor->memo()->textCursor().selectedText(), QStringLiteral("alpha alpha"));

    // Only the left button picks a row.
    select(0, 0);
    RightPress(text(), QPoint(30, 30));
    QTest::mouseClick(menu()->row(3), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_TRUE(editor->memo()->textCursor().selectedText().isEmpty());
}

TEST_F(ContextMenu, AnyOtherPressInTheScriptOrClosingTheEditorHidesIt)
{
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton}) {
        RightPress(text(), QPoint(40, 40));
        ASSERT_TRUE(menu()->isVisible());
        QTest::mousePress(text(), button, {}, QPoint(300, 200));
        QTest::mouseRelease(text(), button, {}, QPoint(300, 200));
        EXPECT_FALSE(menu()->isVisible()) << button;
    }
    // Another right press moves it there.
    RightPress(text(), QPoint(40, 40));
    RightPress(text(), QPoint(90, 60));
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_EQ(menu()->pos(), text()->mapTo(background(), QPoint(90, 60)));
    // Esc closes the editor, and the menu does not come back with it.
    QTest::keyClick(editor.get(), Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    editor->show();
    EXPECT_FALSE(menu()->isVisible());
}

TEST_F(ContextMenu, ItsColoursFollowTheThemeAndOnlyTheRowUnderTheMouseLightsUp)
{
    struct Look {
        ThemeMode mode;
        QRgb fill, hover, stroke, text;
    };
    for (const Look look : {Look{ThemeMode::Dark, 0xFF314158, 0xFF3D506B, 0xFF42526A, 0xFFE6E8EC},
                            Look{ThemeMode::Light, 0xFFFFFFFF, 0xFFE9EEF6, 0xFFC8CDD6, 0xFF1E2A38}}) {
        gThemeMode = look.mode;
        editor->applyEditorTheme();
        RightPress(text(), QPoint(40, 40));
        QWidget* row = menu()->row(1);
        EXPECT_EQ(PixelOf(menu(), RowGround(row)).rgba(), look.fill);
        EXPECT_EQ(PixelOf(menu(), QPoint(3, 60)).rgba(), look.fill) << "the menu's own ground";
        EXPECT_EQ(PixelOf(menu(), QPoint(menu()->width() / 2, 0)).rgba(), look.stroke);
        EXPECT_EQ(PixelOf(menu(), QPoint(menu()->width() - 1, 60)).rgba(), look.stroke);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(row, &enter);
        EXPECT_EQ(PixelOf(menu(), RowGround(row)).rgba(), look.hover);
        EXPECT_EQ(PixelOf(menu(), RowGround(menu()->row(2))).rgba(), look.fill) << "only the one under the mouse";
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(row, &leave);
        EXPECT_EQ(PixelOf(menu(), RowGround(row)).rgba(), look.fill);
        // A row lit as the menu went is dark when it opens again.
        QApplication::sendEvent(row, &enter);
        QTest::mouseClick(text(), Qt::LeftButton, {}, QPoint(300, 200));
        RightPress(text(), QPoint(60, 40));
        EXPECT_EQ(PixelOf(menu(), RowGround(row)).rgba(), look.fill) << "opened again";

        QLabel* caption = row->findChild<QLabel*>();
        caption->ensurePolished();
        EXPECT_EQ(caption->palette().color(QPalette::WindowText).rgba(), look.text);
        const QStringList found = fitcheck::CheckTree(menu(), menu()->grab().toImage());
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    }
}

// At every interface size, opened at any corner of the script and in
// the longest languages, it lies inside the editor's ground with its
// captions whole.
TEST_F(ContextMenu, ItLiesInsideTheEditorWithItsCaptionsWholeAtEverySize)
{
    for (const double scale : {0.5, 0.75, 1.0, 1.25, 1.5}) {
        SetInterfaceScale(scale);
        ScaleWidgetTree(editor.get(), scale);
        QApplication::processEvents();
        const QSize size(platform::Round(172 * scale), platform::Round(124 * scale));
        const int margin = platform::Round(2 * scale);
        const QRect ground = background()->rect();
        for (const char* code : {"en", "de", "ru", "ja"}) {
            SetCurrentLanguage(QString::fromLatin1(code));
            ClearTranslations();
            AddBuiltInTranslations(QString::fromLatin1(code));
            TranslateComponent(editor.get());
            AutoFitTexts(editor.get());
            // (A null point would be taken as the middle.)
            const QRect area = text()->rect().adjusted(1, 1, 0, 0);
            for (const QPoint corner : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
                RightPress(text(), corner);
                const QRect placed = menu()->geometry();
                const QPoint pressed = text()->mapTo(background(), corner);
                EXPECT_EQ(placed.size(), size) << scale;
                EXPECT_TRUE(ground.adjusted(0, 0, -margin, -margin).contains(placed)) << scale << code;
                // Moved only where it would overflow, and then to end
                // `margin` inside.
                if (pressed.y() + size.height() <= ground.height() - margin)
                    EXPECT_EQ(placed.y(), pressed.y()) << scale;
                else
                    EXPECT_EQ(placed.bottom() + 1, ground.height() - margin) << scale;
                EXPECT_EQ(placed.x(), std::min(pressed.x(), ground.width() - margin - size.width())) << scale;
                const QStringList found = fitcheck::CheckTree(menu(), menu()->grab().toImage());
                EXPECT_TRUE(found.isEmpty()) << scale << code << found.join(u'\n').toStdString();
            }
            RevertComponent(editor.get());
        }
    }
    ClearTranslations();
    SetCurrentLanguage(QStringLiteral("en"));
    ScaleWidgetTree(editor.get(), 1.0);
}

// Both sides of each edge: a menu that just fits stays at the press, one
// a pixel further ends 2 pixels inside; in a room smaller than the menu
// it starts at the room's corner.
TEST(ScriptContextMenuPlace, MovesLeftOrUpOnlyWhereItWouldOverflow)
{
    Room room(QSize(400, 300));
    const QSize size = ScriptContextMenu::kDesignSize;
    const int lastX = 400 - 2 - size.width();
    const int lastY = 300 - 2 - size.height();
    EXPECT_EQ(room.menu.pos(), room.openAt(QPoint(lastX, 60)));
    room.openAt(QPoint(lastX + 1, 60));
    EXPECT_EQ(room.menu.pos(), QPoint(lastX, 60));
    EXPECT_EQ(room.menu.pos(), room.openAt(QPoint(60, lastY)));
    room.openAt(QPoint(60, lastY + 1));
    EXPECT_EQ(room.menu.pos(), QPoint(60, lastY));
    room.openAt(QPoint(390, 290));
    EXPECT_EQ(room.menu.geometry().bottomRight(), QPoint(400 - 3, 300 - 3));

    Room narrow(QSize(size.width() + 10, size.height() + 10));
    narrow.openAt(QPoint(100, 100));
    EXPECT_EQ(narrow.menu.pos(), QPoint(8, 8));
    Room small(QSize(120, 90));
    small.openAt(QPoint(50, 40));
    EXPECT_EQ(small.menu.pos(), QPoint(0, 0));
}

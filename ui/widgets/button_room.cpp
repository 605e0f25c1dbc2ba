/*
 * Gives each push button under a widget that has a caption at least the width that caption needs.
 * The style's padding is measured on a wide probe rectangle, then added to the caption's measured
 * advance and to any icon's width.
 */
#include "ui/widgets/button_room.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <cmath>

namespace pq {

void WidenButtonsToCaptions(QWidget* root)
{
    const auto buttons = root->findChildren<QPushButton*>();
    for (QPushButton* button : buttons) {
        button->ensurePolished();
        if (button->text().isEmpty())
            continue;
        // What the style keeps around the contents, at an ample width.
        constexpr int kProbe = 1000;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        option.rect = QRect(0, 0, kProbe, button->sizeHint().height());
        // For example, if the style's contents rect in the 1000-pixel probe is 988 wide, frame is
        // 12. A caption advancing 40.3 pixels then needs ceil(40.3) + 12 + 2 = 55 pixels.
        const int frame = kProbe - button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        int need = static_cast<int>(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(button->text()))) + frame + 2;
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        if (button->sizeHint().width() < need)
            button->setMinimumWidth(need);
    }
}

} // namespace pq

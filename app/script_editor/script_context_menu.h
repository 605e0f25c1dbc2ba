#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <array>

class QPlainTextEdit;

namespace pq {

class ScriptContextMenuRow;

// The script editor's own menu of the script text: Cut, Copy, Paste and
// Select all, rows in the editor's colours. A right press in the text opens
// it at the press; any other press there hides it, and so does a click on
// a row, which then does the row's edit. Built in design units; its
// captions are English, translated with the editor's other captions.
class ScriptContextMenu : public QWidget {
    Q_OBJECT

public:
    ScriptContextMenu(QPlainTextEdit* memo, QWidget* parent);

    static constexpr QSize kDesignSize{172, 124};
    static constexpr int kRowCount = 4;

    // Its top-left corner at `at` (parent coordinates), moved left or up
    // so that it ends 2 units inside the parent where it would overflow.
    void popUp(QPoint at);
    void applyTheme(bool light);
    QWidget* row(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* memo_;
    std::array<ScriptContextMenuRow*, kRowCount> rows_{};
    QColor fill_;
    QColor stroke_;
};

} // namespace pq

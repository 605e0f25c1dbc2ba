#pragma once

#include <QAbstractButton>
#include <QColor>

namespace pq {

// The 26 x 26 close button at a panel's top right: a "x" that turns white
// on a red plate under the mouse (pure red unless given another); at rest
// the cross is white in the dark theme and slate in the light one.
class PanelCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kDesignSide = 26;

    explicit PanelCloseButton(QWidget* parent = nullptr);

    // The size it was given, at the interface size.
    QSize sizeHint() const override { return minimumSize(); }
    void setHoverFill(const QColor& fill) { hoverFill_ = fill; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor hoverFill_{0xFF, 0x00, 0x00};
    bool hovered_ = false;
};

} // namespace pq

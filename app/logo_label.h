#pragma once

#include <QLabel>
#include <QPixmap>

namespace pq {

// The main bar's logo: the mark with the program's name where the bar
// leaves room for the whole name, the mark alone where it does not; the
// name is never shown cut.
class LogoLabel : public QLabel {
public:
    using QLabel::QLabel;

    void setLogos(const QPixmap& withName, const QPixmap& markOnly);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFitting();

    QPixmap withName_;
    QPixmap markOnly_;
};

} // namespace pq

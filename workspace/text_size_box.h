#pragma once

#include <QDoubleSpinBox>

#include <optional>

class QLineEdit;

namespace pq {

// The text window's size box. Any number may be typed, in its range or
// not, so that the text can follow what is typed; when typing ends (Enter,
// or the focus leaves) a number outside the range becomes the nearest end.
class TextSizeBox : public QDoubleSpinBox {
public:
    explicit TextSizeBox(QWidget* parent);

    // The number the box's text holds, whether in range or not.
    std::optional<double> typedNumber() const;
    QLineEdit* editor() const { return lineEdit(); }

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;

private:
    std::optional<double> plainNumber(const QString& text) const;
};

} // namespace pq

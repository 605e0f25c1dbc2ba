/*
 * A double spin box for a text size: it lets a number outside its range stand while it is typed,
 * and clamps it when editing ends. plainNumber is the shared test for digits with at most one
 * decimal point of the box's locale. validate uses it to turn Invalid into Intermediate above the
 * maximum, and fixup uses it to clamp.
 */
#include "workspace/text_size_box.h"

#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace pq {

TextSizeBox::TextSizeBox(QWidget* parent) : QDoubleSpinBox(parent) {}

std::optional<double> TextSizeBox::plainNumber(const QString& text) const
{
    // Digits and one decimal point: what a size is typed as.
    const QString t = text.trimmed();
    const QString point = locale().decimalPoint();
    // Empty text, a lone point and two points are all rejected; "12.5" passes, while "1.2.3" and
    // "-3" do not.
    if (t.isEmpty() || t == point || t.count(point) > 1)
        return std::nullopt;
    for (const QChar c : t)
        if (!c.isDigit() && QString(c) != point)
            return std::nullopt;
    bool ok = false;
    const double value = locale().toDouble(t, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> TextSizeBox::typedNumber() const
{
    return plainNumber(cleanText());
}

QValidator::State TextSizeBox::validate(QString& text, int& pos) const
{
    const QValidator::State state = QDoubleSpinBox::validate(text, pos);
    if (state != QValidator::Invalid)
        return state;
    // Beyond the top of the range: kept while typing.
    const std::optional<double> number = plainNumber(text);
    // Only numbers above the top are kept; text below the minimum keeps the base class's verdict.
    return number && *number > maximum() ? QValidator::Intermediate : state;
}

void TextSizeBox::fixup(QString& text) const
{
    if (const std::optional<double> number = plainNumber(text)) {
        // Text left Intermediate is clamped here when editing ends; with a maximum of 400, for
        // example, "950" becomes the text for 400.
        text = textFromValue(std::clamp(*number, minimum(), maximum()));
        return;
    }
    QDoubleSpinBox::fixup(text);
}

} // namespace pq

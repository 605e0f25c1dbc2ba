#include "ui/interface_scale.h"

#include "platform/numeric.h"
#include "ui/theme_style.h"
#include "ui/theme_walk.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QMetaObject>
#include <QRect>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pq {
namespace {

double gScale = 1.0;

constexpr char kScale[] = "pqScale";
constexpr char kCssDesign[] = "pqCssDesign";
constexpr char kCssApplied[] = "pqCssApplied";
constexpr char kPlacedByParent[] = "pqPlacedByParent";

int Scaled(double design, double scale)
{
    return platform::Round(design * scale);
}

// A length with its design value: the value `applied` was last set from
// `design`; when the object shows another value now, code changed it, and
// that value (at scale `from`) is the new design.
template <typename T>
double DesignOf(QObject* o, const char* name, T current, double from)
{
    const QByteArray designKey = QByteArray("pqD_") + name;
    const QByteArray appliedKey = QByteArray("pqA_") + name;
    const QVariant applied = o->property(appliedKey.constData());
    if (applied.isValid() && applied.value<T>() == current)
        return o->property(designKey.constData()).toDouble();
    const double design = double(current) / from;
    o->setProperty(designKey.constData(), design);
    return design;
}

template <typename T>
void Remember(QObject* o, const char* name, T applied)
{
    o->setProperty((QByteArray("pqA_") + name).constData(), QVariant::fromValue(applied));
}

// One length: its new value at `to`, its design value kept.
int ScaleLength(QObject* o, const char* name, int current, double from, double to)
{
    if (current <= 0 || current >= QWIDGETSIZE_MAX)
        return current;
    const int value = std::max(1, Scaled(DesignOf<int>(o, name, current, from), to));
    Remember<int>(o, name, value);
    return value;
}

// A size limit; one a style sheet sets (min-height: ...; Qt marks it with
// "_q_stylesheet_minh" and the like) is left to the sheet, which is scaled
// itself: scaling it here too would count the scale twice until the sheet
// is polished again.
int ScaleLimit(QWidget* w, const char* name, int current, double from, double to)
{
    if (w->property((QByteArray("_q_stylesheet_") + name).constData()).toBool())
        return current;
    return ScaleLength(w, name, current, from, to);
}

// One length of the spacer at `index` of a layout, its design value kept on
// the layout; a spacer may shrink to nothing.
int ScaleSpacerLength(QLayout* layout, int index, char side, int current, double from, double to)
{
    const QByteArray name = QByteArray("spacer") + QByteArray::number(index) + side;
    const int value = std::max(0, Scaled(DesignOf<int>(layout, name.constData(), current, from), to));
    Remember<int>(layout, name.constData(), value);
    return value;
}

void ScaleLayout(QLayout* layout, double from, double to)
{
    if (!layout)
        return;
    const QMargins m = layout->contentsMargins();
    layout->setContentsMargins(ScaleLength(layout, "ml", m.left(), from, to),
                               ScaleLength(layout, "mt", m.top(), from, to),
                               ScaleLength(layout, "mr", m.right(), from, to),
                               ScaleLength(layout, "mb", m.bottom(), from, to));
    if (layout->spacing() > 0)
        layout->setSpacing(ScaleLength(layout, "sp", layout->spacing(), from, to));
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QLayout* inner = item->layout()) {
            ScaleLayout(inner, from, to);
        } else if (QSpacerItem* spacer = item->spacerItem()) {
            // A spacer is no object: its layout keeps its design lengths, by
            // its place. Scaled from the last scale's rounded lengths, a run
            // of sizes would carry each step's rounding on to the next.
            const QSize hint = spacer->sizeHint();
            const QSizePolicy policy = spacer->sizePolicy();
            spacer->changeSize(ScaleSpacerLength(layout, i, 'w', hint.width(), from, to),
                               ScaleSpacerLength(layout, i, 'h', hint.height(), from, to), policy.horizontalPolicy(),
                               policy.verticalPolicy());
        }
    }
    layout->invalidate();
}

// Placed by a layout or by its parent's code.
bool PlacedByParent(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent)
        return false;
    if (w->property(kPlacedByParent).toBool())
        return true;
    const QLayout* layout = parent->layout();
    if (!layout)
        return false;
    // indexOf finds widgets of nested layouts too.
    return layout->indexOf(const_cast<QWidget*>(w)) >= 0 || w->testAttribute(Qt::WA_LaidOut);
}

bool IsToolkitInternal(const QWidget* w)
{
    return w->objectName().startsWith(QLatin1String("qt_"));
}

void TellScale(QWidget* w, double scale)
{
    if (w->metaObject()->indexOfMethod("setInterfaceScale(double)") >= 0)
        QMetaObject::invokeMethod(w, "setInterfaceScale", Q_ARG(double, scale));
}

void ScaleOne(QWidget* w, bool root, double to)
{
    const double from = WidgetScale(w);
    if (std::abs(from - to) < 1e-9)
        return;
    w->setProperty(kScale, to);
    if (IsToolkitInternal(w))
        return;

    if (w->testAttribute(Qt::WA_SetFont)) {
        QFont font = w->font();
        if (font.pixelSize() > 0) {
            font.setPixelSize(ScaleLength(w, "font", font.pixelSize(), from, to));
            w->setFont(font);
        } else if (font.pointSizeF() > 0) {
            // A size between whole pixels (a caption shrunk to fit) is
            // kept in points.
            const double points = DesignOf<double>(w, "fontPoints", font.pointSizeF(), from) * to;
            Remember<double>(w, "fontPoints", points);
            font.setPointSizeF(points);
            w->setFont(font);
        }
    }

    // A window's own limits follow its screen, not the scale.
    if (!w->isWindow()) {
        const QSize minimum = w->minimumSize();
        const QSize maximum = w->maximumSize();
        w->setMinimumSize(ScaleLimit(w, "minw", minimum.width(), from, to),
                          ScaleLimit(w, "minh", minimum.height(), from, to));
        w->setMaximumSize(ScaleLimit(w, "maxw", maximum.width(), from, to),
                          ScaleLimit(w, "maxh", maximum.height(), from, to));
    }
    ScaleLayout(w->layout(), from, to);

    if (!root && !w->isWindow() && !PlacedByParent(w)) {
        const QRect g = w->geometry();
        const int x = Scaled(DesignOf<int>(w, "x", g.x(), from), to);
        const int y = Scaled(DesignOf<int>(w, "y", g.y(), from), to);
        Remember<int>(w, "x", x);
        Remember<int>(w, "y", y);
        w->setGeometry(x, y, ScaleLength(w, "w", g.width(), from, to), ScaleLength(w, "h", g.height(), from, to));
    }

    const QString css = w->styleSheet();
    if (!css.isEmpty()) {
        const QVariant applied = w->property(kCssApplied);
        if (!applied.isValid() || applied.toString() != css)
            w->setProperty(kCssDesign, ScaleStyleSheetLengths(css, 1.0 / from));
        const QString scaled = ScaleStyleSheetLengths(w->property(kCssDesign).toString(), to);
        w->setProperty(kCssApplied, scaled);
        if (scaled != css)
            w->setStyleSheet(scaled);
    }

    if (auto* label = qobject_cast<QLabel*>(w); label && label->property("_pqIcon").isValid())
        RescaleIconLabel(label);
    // The root hears of it once its whole tree is at the new scale.
    if (!root)
        TellScale(w, to);
}

} // namespace

double AppliedScale(double zoom)
{
    return platform::Round(96.0 * zoom) / 96.0;
}

double InterfaceScale()
{
    return gScale;
}

void SetInterfaceScale(double scale)
{
    gScale = scale > 0 ? scale : 1.0;
    ApplyInterfaceFont();
}

void ApplyInterfaceFont()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setFont(InterfaceFont(Units(kInterfaceFontSize)));
}

int Units(double units)
{
    return Scaled(units, gScale);
}

double ToUnits(double pixels)
{
    return pixels / gScale;
}

namespace {

QString ScaleLengths(const QString& css, double scale)
{
    static const QRegularExpression length(QStringLiteral("(-?\\d+(?:\\.\\d+)?)px"));
    QString out;
    out.reserve(css.size());
    qsizetype last = 0;
    for (auto it = length.globalMatch(css); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(css).mid(last, m.capturedStart() - last);
        const double design = m.captured(1).toDouble();
        double value = design * scale;
        // Whole pixels where the value allows; hairlines stay visible.
        if (std::abs(design) >= 1.0 && std::abs(value) < 1.0)
            value = design < 0 ? -1.0 : 1.0;
        const double whole = std::nearbyint(value);
        out += std::abs(value - whole) < 1e-6 || std::abs(design) >= 1.0 ? QString::number(int(whole))
                                                                          : QString::number(value, 'f', 2);
        out += QStringLiteral("px");
        last = m.capturedEnd();
    }
    out += QStringView(css).mid(last);
    return out;
}

QRegularExpression Declaration(const char* property)
{
    return QRegularExpression(
        QStringLiteral("(?:^|[;{\\s])%1\\s*:\\s*(\\d+(?:\\.\\d+)?)px").arg(QLatin1String(property)));
}

// The first length in px of a declaration in a block; -1 when the block
// has none.
double PixelsOf(const QString& block, const QRegularExpression& declaration)
{
    const QRegularExpressionMatch m = declaration.match(block);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// The side of the box a rule with a width and a height draws, border
// included; -1 without both.
double BoxSide(const QString& block)
{
    static const QRegularExpression width = Declaration("width");
    static const QRegularExpression height = Declaration("height");
    static const QRegularExpression border = Declaration("border");
    const double w = PixelsOf(block, width);
    const double h = PixelsOf(block, height);
    if (w < 0 || h < 0)
        return -1;
    return std::min(w, h) + 2 * std::max(0.0, PixelsOf(block, border));
}

// A rule whose radius rounds its box's ends whole (a round handle) keeps
// them round: its radius, rounded on its own, could exceed half the box
// rounded from its parts, and the style then draws no rounding at all.
QString KeepRoundEnds(const QString& design, QString scaled)
{
    static const QRegularExpression radiusOf = Declaration("border-radius");
    if (!design.contains(QLatin1String("border-radius")))
        return scaled;
    const double designSide = BoxSide(design);
    const double designRadius = PixelsOf(design, radiusOf);
    if (designSide <= 0 || designRadius <= 0 || 2 * designRadius < designSide)
        return scaled;
    const int radius = int(std::floor(BoxSide(scaled) / 2));
    static const QRegularExpression declaration(QStringLiteral("(border-radius\\s*:\\s*)\\d+(?:\\.\\d+)?px"));
    return scaled.replace(declaration, QStringLiteral("\\1%1px").arg(radius));
}

} // namespace

QString ScaleStyleSheetLengths(const QString& css, double scale)
{
    // Rule by rule, so that a rule's lengths are seen together.
    QString out;
    out.reserve(css.size());
    qsizetype from = 0;
    while (from < css.size()) {
        qsizetype end = css.indexOf(QLatin1Char('}'), from);
        end = end < 0 ? css.size() : end + 1;
        const QString block = css.mid(from, end - from);
        out += KeepRoundEnds(block, ScaleLengths(block, scale));
        from = end;
    }
    return out;
}

void SetDesignStyleSheet(QWidget* widget, const QString& css)
{
    const QString scaled = ScaleStyleSheetLengths(css, WidgetScale(widget));
    widget->setProperty(kCssDesign, css);
    widget->setProperty(kCssApplied, scaled);
    widget->setStyleSheet(scaled);
}

void SetDesignFontSize(QWidget* widget, double units)
{
    const int pixels = std::max(1, Scaled(units, WidgetScale(widget)));
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
    widget->setProperty("pqD_font", units);
    Remember<int>(widget, "font", pixels);
}

void PlaceKeepingDesign(QWidget* widget, const QRect& place)
{
    const double scale = WidgetScale(widget);
    const QRect now = widget->geometry();
    // The design values as they stand: kept, or taken from a place code
    // gave it since its last scale.
    DesignOf<int>(widget, "x", now.x(), scale);
    DesignOf<int>(widget, "y", now.y(), scale);
    DesignOf<int>(widget, "w", now.width(), scale);
    DesignOf<int>(widget, "h", now.height(), scale);
    widget->setGeometry(place);
    Remember<int>(widget, "x", place.x());
    Remember<int>(widget, "y", place.y());
    Remember<int>(widget, "w", place.width());
    Remember<int>(widget, "h", place.height());
}

double WidgetScale(const QWidget* widget)
{
    const QVariant v = widget->property(kScale);
    return v.isValid() ? v.toDouble() : 1.0;
}

void SetPlacedByParent(QWidget* child)
{
    child->setProperty(kPlacedByParent, true);
}

void ScaleWidgetTree(QWidget* root, double scale)
{
    if (!root || scale <= 0)
        return;
    const bool rescaled = std::abs(WidgetScale(root) - scale) >= 1e-9;
    ScaleOne(root, true, scale);
    const QList<QWidget*> children = root->findChildren<QWidget*>();
    for (QWidget* child : children)
        ScaleOne(child, false, scale);
    if (rescaled && !IsToolkitInternal(root))
        TellScale(root, scale);
}

} // namespace pq

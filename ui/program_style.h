#pragma once

#include <QProxyStyle>

namespace pq {

// The application's style: the toolkit's own look with none of its stock
// pictures on dialog buttons and message boxes (a tick on OK, a cross on
// Cancel, a "?" beside a question), which the program's own boxes do not
// carry either. Tool buttons and file icons keep theirs.
class ProgramStyle : public QProxyStyle {
public:
    // Takes `base`, or the style Qt names `key`.
    explicit ProgramStyle(QStyle* base);
    explicit ProgramStyle(const QString& key);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* answer = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap icon, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;
};

} // namespace pq

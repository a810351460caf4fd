// The cap is painted under the label's own text so the text keeps the
// label's font metrics and palette.
#include "widgets/KeyHint.hpp"

#include "widgets/Panels.hpp"
#include "widgets/Theme.hpp"

#include <QPainter>

namespace tolvane {

KeyHint::KeyHint(const QString& keys, QWidget* parent) : QLabel(keys, parent) {
    setObjectName("keyHint");
    QFont f = Theme::font(Theme::TextStyle::callout);
    f.setFamily("monospace");
    f.setStyleHint(QFont::Monospace);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setContentsMargins(5, 2, 5, 2);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
    setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
}

void KeyHint::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    RoundPanel::paint(p, QRectF(rect()), Tint{"primaryText", 0.07}.colour(), Tint{"primaryText", 0.1}.colour(), 5);
    p.end();
    QLabel::paintEvent(event);
}

} // namespace tolvane

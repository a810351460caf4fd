// A label in one of the text styles whose colour is a named theme colour (or a
// fixed one) and follows a change of the application's palette; optionally a
// single line that ends in an ellipsis when it is too long for its width.
#pragma once

#include "widgets/Theme.hpp"

#include <QColor>
#include <QLabel>

#include <optional>
#include <string>

namespace tolvane {

class TintedLabel : public QLabel {
    Q_OBJECT
  public:
    // `colourName` is a name of Theme's table ("secondaryText", "red", …).
    TintedLabel(const QString& text, Theme::TextStyle style, const char* colourName, QWidget* parent = nullptr);
    // A fixed colour, drawn as given in both appearances.
    TintedLabel(const QString& text, Theme::TextStyle style, const QColor& colour, QWidget* parent = nullptr);

    QColor textColour() const;

    // One line cut with an ellipsis where it doesn't fit (Qt::ElideNone, the
    // default, draws as a plain label). text() keeps the whole text.
    void setElideMode(Qt::TextElideMode mode);

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void tint();
    std::string colourName_;
    std::optional<QColor> fixed_;
    bool tinting_ = false;
    Qt::TextElideMode elide_ = Qt::ElideNone;
};

} // namespace tolvane

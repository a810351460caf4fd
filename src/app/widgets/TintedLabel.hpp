// A label in one of the text styles whose colour is a named theme colour (or a
// fixed one) and follows a change of the application's palette.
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

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void tint();
    std::string colourName_;
    std::optional<QColor> fixed_;
    bool tinting_ = false;
};

} // namespace tolvane

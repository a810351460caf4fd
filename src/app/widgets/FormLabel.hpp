// The standard description of a setting: a title and, when given, a line of
// explanation below it that wraps to as many lines as it needs.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace tolvane {

class FormLabel : public QWidget {
    Q_OBJECT
  public:
    // Texts shown as given (already localized); an empty detail adds no line.
    explicit FormLabel(const QString& title, const QString& detail = {}, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    QLabel* detail() const { return detail_; } // null without a detail
    void setDetail(const QString& detail);

  private:
    QLabel* title_;
    QLabel* detail_ = nullptr;
};

} // namespace tolvane

// A titled group of settings: a heading, the rows on a card, and a note
// under the card. An empty heading or note takes no space.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace tolvane {

class Card;

class SettingsSection : public QWidget {
    Q_OBJECT
  public:
    // Texts shown as given (already localized).
    explicit SettingsSection(const QString& header = {}, const QString& footer = {}, QWidget* parent = nullptr);

    // Appends a row to the card, 14 under the previous one.
    void addRow(QWidget* row);
    QVBoxLayout* rows() const { return rows_; }
    Card* card() const { return card_; }
    QLabel* header() const { return header_; } // null without a heading
    QLabel* footer() const { return footer_; } // null without a note

  private:
    QLabel* header_ = nullptr;
    QLabel* footer_ = nullptr;
    Card* card_;
    QVBoxLayout* rows_;
};

} // namespace tolvane

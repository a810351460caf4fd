// The command palette panel the main window lays over its content: a search
// field, the listed commands (rebuilt at every query change and every change
// of the Monitor's state) with a highlight moved by the arrow keys, and a
// footer. Return or a click runs the highlighted command; Escape closes.
#pragma once

#include "popover/CommandPalette.hpp"

#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tolvane {

class CommandPaletteView final : public QWidget {
    Q_OBJECT
  public:
    explicit CommandPaletteView(Monitor& monitor, QWidget* parent = nullptr);

    const CommandPalette& model() const { return model_; }
    // The commands the rows show now.
    const std::vector<PaletteCommand>& shown() const { return shown_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    void restyle();
    void runSelected();

    Monitor& monitor_;
    CommandPalette model_;
    std::vector<PaletteCommand> shown_;
    QLineEdit* field_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* glass_ = nullptr;
    QWidget* footer_ = nullptr;
    bool restyling_ = false;
};

} // namespace tolvane

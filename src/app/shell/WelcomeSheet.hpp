// The first-run introduction shown in the main window's sheet host: what was
// recognised about the machine, where the tray ring is, when suggestions
// start, and that nothing else is switched on. Each button (Escape counts as
// "Bỏ qua") records "daChao" before lowering the Monitor's welcome flag.
#pragma once

#include <QWidget>

#include <cstdint>

class QLayout;
class QPushButton;

namespace tolvane {

class Monitor;
struct HardwareInfo;

class WelcomeSheet final : public QWidget {
    Q_OBJECT
  public:
    explicit WelcomeSheet(Monitor& monitor, QWidget* parent = nullptr);

    // Whole GiB, halves away from zero.
    static long long wholeGiB(uint64_t bytes);
    // Row 1: "<model>, <n> GB RAM. …".
    static QString machineText(const HardwareInfo& hardware);
    // Row 3, with the idle minutes formatted without decimals.
    static QString watchingText(double idleMinutes);

  protected:
    // The filled button follows a new appearance.
    void changeEvent(QEvent* event) override;

  private:
    // The sheet's parts, top to bottom: the app's icon and greeting, the four
    // rows, and the buttons.
    QLayout* buildHeader();
    QLayout* buildRows();
    QLayout* buildButtons();
    void leave(bool toMemory);
    // "Bắt đầu" as the prominent button: filled with the accent the application draws with.
    void fillStart();
    Monitor& monitor_;
    QPushButton* start_ = nullptr;
};

} // namespace tolvane

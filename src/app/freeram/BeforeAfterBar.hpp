// The free-RAM page's bar of the memory in use and of how much quitting the
// selection could give back, with one line of explanation under it.
#pragma once

#include <QWidget>

#include <cstdint>

namespace tolvane {

class BeforeAfterBar : public QWidget {
    Q_OBJECT
  public:
    // Segment widths in a bar `width` wide; 0 means the segment is not drawn.
    struct Segments {
        double remaining = 0;
        double freed = 0;
        double rest = 0;
    };
    static Segments layout(uint64_t total, uint64_t used, uint64_t freed, double width);
    static QString text(uint64_t total, uint64_t used, uint64_t freed);

    BeforeAfterBar(uint64_t total, uint64_t used, uint64_t freed, QWidget* parent = nullptr);

  private:
    uint64_t total_;
    uint64_t used_;
    uint64_t freed_;
};

} // namespace tolvane

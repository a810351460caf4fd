// One line of the free-RAM page's tables: a quit candidate with its tick box
// (or lock), icon, name and note, what is happening to it, and its memory as a
// bar against the largest candidate. A click anywhere on an unblocked row
// toggles it; under the pointer it offers "Giữ"; a failed quit offers the
// force quit through Monitor::setPendingForceQuit. A candidate that has
// ended, or been kept, while the page held its place is greyed and cannot be
// ticked (nor kept twice); one
// whose name another candidate shares says which process it is. It quits
// nothing itself.
#pragma once

#include "freeram/FreeRAMModel.hpp"
#include "monitor/DerivedReadings.hpp"
#include "monitor/Monitor.hpp"

#include <QWidget>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

class CandidateRow : public QWidget {
    Q_OBJECT
  public:
    enum class Status { quitting, quit, forceQuit, inUse, activity, none };
    // What the status column shows, in its order of precedence.
    static Status status(std::optional<ActionState> action, bool frontmost, DerivedReadings::StatusColour colour);
    // Width of the memory bar's fill in a bar `width` wide.
    static double fillWidth(double width, uint64_t footprint, uint64_t largest);

    // What the page knows of the candidate beyond itself.
    struct Shown {
        // It has ended; the row stays, greyed, until the page lets the order go.
        bool gone = false;
        // It has been kept since; the row stays, greyed and marked as kept,
        // until the page lets the order go and it joins the kept list.
        bool kept = false;
        // Set when another candidate has the same name.
        std::optional<FreeRAMModel::Distinction> apart;
    };
    // The text that tells a candidate apart from others of its name.
    static QString apart(const FreeRAMModel::Distinction& distinction);
    // The pin and "Đã giữ" that mark a kept item, in `parent`: on a row kept
    // while the page held its place (where its keep button was), and in the
    // quit sheet.
    static QWidget* keptMark(QWidget* parent);

    CandidateRow(Monitor& monitor, const QuitCandidate& candidate, uint64_t largest, bool selected, TimePoint now,
                 QWidget* parent, Shown shown);
    CandidateRow(Monitor& monitor, const QuitCandidate& candidate, uint64_t largest, bool selected, TimePoint now,
                 QWidget* parent = nullptr)
        : CandidateRow(monitor, candidate, largest, selected, now, parent, Shown{}) {}

    bool isSelected() const { return selected_; }
    void setSelected(bool on);
    bool isHovering() const { return hovering_; }
    bool isGone() const { return shown_.gone; }
    const std::string& candidateId() const { return candidate_.id; }

  Q_SIGNALS:
    // The user ticked or unticked the row.
    void toggled(bool on);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The row's parts, left to right; each reads `candidate_`.
    QWidget* lock();
    QWidget* tickBox();
    QVBoxLayout* nameAndNote();
    QPushButton* keepButton();
    // Null when the status column shows nothing.
    QHBoxLayout* statusLine(TimePoint now);
    QWidget* memoryColumn(uint64_t largest);
    void setHovering(bool on);
    // Whether the user may tick it.
    bool tickable() const { return !candidate_.blockedReason && !shown_.gone && !shown_.kept; }

    Monitor& monitor_;
    QuitCandidate candidate_;
    Shown shown_;
    bool selected_ = false;
    bool hovering_ = false;
    QCheckBox* check_ = nullptr;
    QPushButton* keep_ = nullptr;
};

} // namespace tolvane

// The machine-health ring: a faint track, an arc of score/100 in the score's
// band colours growing clockwise from twelve o'clock, the score in the middle
// and, on rings of 100 and more, a caption under it.
#pragma once

#include <QString>
#include <QWidget>

class QVariantAnimation;

namespace tolvane {

class HealthRing : public QWidget {
    Q_OBJECT
  public:
    // A fixed `size` × `size` ring; `label` (already localized) may be empty.
    HealthRing(int score, int size, const QString& label = {}, QWidget* parent = nullptr);

    int score() const { return score_; }
    // Eases the arc and the number to the new score.
    void setScore(int score);

    // The arc's share of the circle (at least 2 %) and the line width
    // (0.085 of the size, at least 6).
    static double arcShare(int score);
    static double lineWidth(int size);
    // Whether the caption shows: only when given and the ring is 100 or more.
    static bool showsLabel(int size, const QString& label);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void describe();
    int score_;
    double shown_;
    int size_;
    QString label_;
    QVariantAnimation* motion_ = nullptr;
};

} // namespace tolvane

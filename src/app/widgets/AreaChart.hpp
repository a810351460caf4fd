// The small history chart: a filled area under a line through the series, the
// last point marked by a dot, and an optional dashed threshold line.
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <vector>

namespace tolvane {

class AreaChart : public QWidget {
    Q_OBJECT
  public:
    // Takes the offered width and the height `high`.
    AreaChart(std::vector<double> values, std::optional<double> threshold, const QColor& colour, int high,
              std::optional<double> ceiling = std::nullopt, QWidget* parent = nullptr);

    // Where the chart's parts go in a `size` area. The top of the scale is
    // `ceiling` when given, else 1.15 × max(0.1, the largest value raised to
    // the threshold) (1 for an empty series). Values above the top sit at the
    // top; the threshold line only shows below the top.
    struct Geometry {
        double top = 1;
        std::vector<QPointF> points;
        std::optional<double> thresholdY;
    };
    static Geometry layout(const std::vector<double>& values, std::optional<double> threshold,
                           std::optional<double> ceiling, QSizeF size);

    const std::vector<double>& values() const { return values_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<double> values_;
    std::optional<double> threshold_;
    QColor colour_;
    std::optional<double> ceiling_;
};

} // namespace tolvane

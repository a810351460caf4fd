// One row of the background items page: the icon, a readable title, the
// label or program below it and the two marks (started when loaded, kept
// running by a rule).
#pragma once

#include "inventory/BackgroundItemReader.hpp"

#include <QString>
#include <QWidget>

namespace tolvane {

class BackgroundItemRow final : public QWidget {
    Q_OBJECT
  public:
    explicit BackgroundItemRow(const BackgroundItem& m, QWidget* parent = nullptr);

    // A readable name made from a reverse-domain label ("com.example.Sync" → "Example Sync").
    static QString displayName(const QString& label);

    // What the row shows for an item: the name and icon its autostart entry
    // gave the reader, else displayName(label) and the gear.
    struct Shown {
        QString title;
        QString subtitle; // empty: no subtitle
        QString icon;     // an icon file's path or an icon-theme name; empty: the gear tile
    };
    static Shown shown(const BackgroundItem& m);

    const BackgroundItem m;
};

} // namespace tolvane

// The header of a page section: the title, and an optional short note at the
// right end sharing its baseline.
#pragma once

#include <QWidget>

namespace tolvane {

class SectionTitle : public QWidget {
    Q_OBJECT
  public:
    // Texts shown as given (already localized); an empty subtitle shows none.
    explicit SectionTitle(const QString& title, const QString& subtitle = {}, QWidget* parent = nullptr);
};

} // namespace tolvane

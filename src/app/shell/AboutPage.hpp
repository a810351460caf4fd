// The About page: header with the product's name, version and three actions
// (web page, About dialog, welcome sheet again), a slot for the machine
// summary row, four cards (price, privacy, safety, facts) and the maker's
// footer. Version facts and the logo are read when the page is built.
#pragma once

#include <QWidget>

namespace tolvane {

class Monitor;

class AboutPage final : public QWidget {
    Q_OBJECT
  public:
    explicit AboutPage(Monitor& monitor, QWidget* parent = nullptr);
};

} // namespace tolvane

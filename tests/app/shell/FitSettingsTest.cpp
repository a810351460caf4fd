// The settings page fits the window at the least (720×480) and the default
// size (980×680), in Vietnamese and English, light and dark, with the pointer
// over each of their rows in turn (see support/FitWindow.hpp).
#include "support/FitWindow.hpp"

using namespace tolvane;

class FitSettingsTest : public QObject {
    Q_OBJECT
    fittest::FitWindow fit_;

  private Q_SLOTS:
    void init() { fit_.clearFaults(); }
    void initTestCase() { fit_.start(); }
    void cleanupTestCase() { fit_.stop(); }

    void everyViewFits() { fit_.everyViewFits({Page::settings}); }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FitSettingsTest)
#include "FitSettingsTest.moc"

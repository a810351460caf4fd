// The tray app's main window after a close: a tour of every page, then the
// window and every page it built are gone, the pixmaps they drew are no longer
// cached, the font engines their text loaded are let go (text still draws as
// before), and the next open builds a window on the page asked for.
#include "shell/LaunchTask.hpp"
#include "shell/MainWindow.hpp"
#include "shell/TolvaneApp.hpp"
#include "support/ShellTestSupport.hpp"
#include "widgets/Symbol.hpp"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QPointer>
#include <QtTest>

using namespace tolvane;

namespace {

QString raw(Page page) {
    const auto r = Pages::rawValue(page);
    return QString::fromUtf8(r.data(), qsizetype(r.size()));
}

std::vector<Page> sidebarPages() {
    std::vector<Page> pages;
    for (const auto& group : Pages::sidebarGroups()) pages.insert(pages.end(), group.pages.begin(), group.pages.end());
    return pages;
}

// The widgets still alive that are the main window or one of its pages.
QStringList windowLeftovers() {
    QStringList names;
    for (Page page : sidebarPages()) names << raw(page);
    QStringList left;
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<MainWindow*>(w) || names.contains(w->objectName()))
            left << QString("%1 %2").arg(w->metaObject()->className(), w->objectName());
    return left;
}

// A line of text in the application's font, with diacritics and a bold run.
QImage sampleText() {
    QImage image(240, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QApplication::font());
    painter.drawText(QPoint(4, 16), QString::fromUtf8("Bộ nhớ còn trống 1,5 GB"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(QPoint(4, 34), QStringLiteral("Tolvane 42%"));
    return image;
}

} // namespace

class WindowReleaseTest : public QObject {
    Q_OBJECT
    std::unique_ptr<shelltest::AppHarness> harness_;

  private Q_SLOTS:
    void initTestCase() {
        harness_ = std::make_unique<shelltest::AppHarness>();
        QVERIFY(harness_->home.isValid());
    }

    void cleanupTestCase() { harness_.reset(); }

    void closingReleasesThePagesAndReopeningShowsThePageAsked() {
        Monitor& monitor = *harness_->monitor;
        const auto started = harness_->start();
        TolvaneApp& app = *started;
        QVERIFY(app.launchTask()->finished());
        // Welcomed, no options: with no tray host here the start has opened it.
        app.openMainWindow();
        QPointer<MainWindow> first(&app.mainWindow());
        QVERIFY(QTest::qWaitForWindowExposed(first.data()));
        for (Page page : sidebarPages()) {
            monitor.setPage(page);
            QVERIFY(first->page());
            QCOMPARE(first->page()->objectName(), raw(page));
            QCoreApplication::processEvents(); // laid out and painted, as a user sees it
        }
        // A pixmap the pages' symbols share; dropped with the rest on close.
        const qint64 cached = Symbol::pixmap("memorychip", Qt::red, 16, 1.0).cacheKey();
        QCOMPARE(Symbol::pixmap("memorychip", Qt::red, 16, 1.0).cacheKey(), cached);

        const QImage textBefore = sampleText();
        QSignalSpy fontsChanged(qGuiApp, &QGuiApplication::fontDatabaseChanged);

        QVERIFY(first->close());
        QTRY_VERIFY(!first);
        QCOMPARE(windowLeftovers(), QStringList());
        QTRY_VERIFY(Symbol::pixmap("memorychip", Qt::red, 16, 1.0).cacheKey() != cached);
        // The font set changed (what makes Qt drop its engines) and is back as it was.
        QVERIFY(fontsChanged.count() > 0);
        QCOMPARE(QFontDatabase::families().filter("Tolvane"), QStringList());
        QCOMPARE(sampleText(), textBefore);

        // Reopened from anywhere (tray, popover, notification) on the page set then.
        monitor.setPage(Page::disk);
        app.openMainWindow();
        MainWindow& second = app.mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QVERIFY(second.isVisible());
        QCOMPARE(second.page()->objectName(), raw(Page::disk));
        QCOMPARE(second.windowTitle(), Pages::name(Page::disk));
        QCOMPARE(windowLeftovers().size(), 2); // the window and its one page
        monitor.setPage(Page::memory);
        QCOMPARE(second.page()->objectName(), raw(Page::memory));

        // Closed again: the same release, and a third open still works.
        QPointer<MainWindow> secondAlive(&second);
        QVERIFY(second.close());
        QTRY_VERIFY(!secondAlive);
        QCOMPARE(windowLeftovers(), QStringList());
        app.openMainWindow();
        QCOMPARE(app.mainWindow().page()->objectName(), raw(Page::memory));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(WindowReleaseTest)
#include "WindowReleaseTest.moc"

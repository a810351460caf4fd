// The page frame: margins and anchors, the exact "--scroll-end" option, the
// delayed scroll to the end, the returns to the top without the option (in a
// child run of this program), and delayed scrolls that die with their page.
#include "widgets/PageContainer.hpp"

#include "widgets/SectionTitle.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace tolvane;

namespace {

// Set in the child run that goes without the option.
constexpr const char* plainVariable = "TOLVANE_PAGE_TEST_PLAIN";
bool plainRun() { return qEnvironmentVariableIsSet(plainVariable); }

std::unique_ptr<PageContainer> tallPage() {
    auto page = std::make_unique<PageContainer>();
    for (int i = 0; i < 12; ++i) {
        auto* block = new QLabel(QStringLiteral("Phần %1").arg(i));
        block->setMinimumHeight(120);
        page->addSection(block);
    }
    page->resize(400, 300);
    return page;
}

// Runs the event loop until `ms` have passed.
void letTimePass(int ms) {
    bool done = false;
    QTimer::singleShot(ms, [&done] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, ms + 5000);
}

} // namespace

class PageContainerTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void onlyTheWholeArgumentIsTheOption() {
        QVERIFY(PageContainer::scrollEndRequested({"tolvane", "--scroll-end"}));
        for (const char* arg : {"--scroll-end=1", "--scroll-endx", "--scroll-en", "--scroll", "-scroll-end",
                                " --scroll-end", "--SCROLL-END"})
            QVERIFY2(!PageContainer::scrollEndRequested({"tolvane", arg}), arg);
    }

    void sectionsSitInsideTheMarginsBetweenTheAnchors() {
        PageContainer page;
        auto* first = new SectionTitle("Tiêu đề", "ghi chú");
        auto* second = new QLabel("Nội dung");
        page.addSection(first);
        page.addSection(second);
        page.resize(500, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QWidget* content = page.widget();
        QCOMPARE(first->mapTo(content, QPoint()), QPoint(20, 16));
        QCOMPARE(second->mapTo(content, QPoint()).y(), first->mapTo(content, QPoint()).y() + first->height() + 16);
        auto* top = content->findChild<QWidget*>("page-top");
        auto* bottom = content->findChild<QWidget*>("page-bottom");
        QCOMPARE(top->height(), 0);
        QCOMPARE(top->y(), 16);
        QCOMPARE(bottom->y(), second->mapTo(content, QPoint()).y() + second->height());
        QCOMPARE(first->findChild<QLabel*>("sectionTitleSubtitle")->text(), "ghi chú");
        QVERIFY(!SectionTitle("Chỉ tiêu đề").findChild<QLabel*>("sectionTitleSubtitle"));
    }

    void withTheOptionThePageScrollsToItsEndAfterTwoSeconds() {
        if (plainRun()) QSKIP("child run without the option");
        auto page = tallPage();
        QElapsedTimer clock;
        clock.start();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QScrollBar* bar = page->verticalScrollBar();
        qint64 firstMove = -1;
        connect(bar, &QScrollBar::valueChanged, this, [&](int value) {
            if (value > 0 && firstMove < 0) firstMove = clock.elapsed();
        });
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0 && bar->value() == bar->maximum(), 8000);
        // Held where it was until the end job.
        QVERIFY2(firstMove >= PageContainer::endDelay - 50, qPrintable(QString::number(firstMove)));
        // The bottom anchor stands at the bottom edge, above the bottom margin.
        auto* bottom = page->widget()->findChild<QWidget*>("page-bottom");
        QCOMPARE(bottom->mapTo(page->viewport(), QPoint()).y(), page->viewport()->height() - 20);
    }

    void aPageGoneBeforeItsScrollIsNeverTouched() {
        QPointer<PageContainer> page = tallPage().release();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.data()));
        delete page.data();
        QVERIFY(page.isNull());
        // Past every delay: a job still queued would scroll freed memory.
        letTimePass(PageContainer::endDelay + 200);
    }

    void withoutTheOptionThePageReturnsToItsTop() {
        if (!plainRun()) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(plainVariable, "1");
            env.insert("QT_QPA_PLATFORM", "offscreen");
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {"PageContainerTest", "withoutTheOptionThePageReturnsToItsTop"});
            QVERIFY(child.waitForFinished(60000));
            QVERIFY2(child.exitCode() == 0, child.readAll().constData());
            return;
        }
        QVERIFY(!PageContainer::scrollEndRequested(QCoreApplication::arguments()));
        auto page = tallPage();
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QScrollBar* bar = page->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Moved away, then shown again: the returns are queued after the move.
        page->hide();
        bar->setValue(bar->maximum() / 2);
        page->show();
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 3000);
        // Moved again after the last return: it stays, never jumping to the end.
        letTimePass(PageContainer::topDelays.back());
        bar->setValue(40);
        letTimePass(PageContainer::endDelay + 200);
        QCOMPARE(bar->value(), 40);
        // Shown again: the returns are queued again.
        page->hide();
        page->show();
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 3000);
    }
};

#include "support/AppTestMain.hpp"

namespace {

// The application sees "--scroll-end" unless this is the plain child run; the
// test runner gets the arguments without it.
int runPageContainerTest(int argc, char** argv) {
    std::vector<char*> appArgs(argv, argv + argc);
    char option[] = "--scroll-end";
    if (!plainRun()) appArgs.push_back(option);
    int appArgc = int(appArgs.size());
    appArgs.push_back(nullptr);
    QApplication app(appArgc, appArgs.data());
    PageContainerTest test;
    return QTest::qExec(&test, argc, argv);
}

[[maybe_unused]] const bool registered = tolvane::apptest::registerTest("PageContainerTest", runPageContainerTest);

} // namespace

#include "PageContainerTest.moc"

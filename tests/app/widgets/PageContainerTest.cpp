// The page frame: margins and anchors, the exact "--scroll-end" option, the
// delayed scroll to the end, the returns to the top without the option (in a
// child run of this program), delayed scrolls that die with their page, and a
// scroll range that follows content whose height depends on its width.
#include "widgets/PageContainer.hpp"

#include "widgets/AdaptiveGridLayout.hpp"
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

    // A grid of cards and a wrapped note are tall when narrow and short when
    // wide: each width scrolls exactly to the content's end, never into blank
    // space left from a narrower width, and nothing overlaps when narrow.
    void theScrollRangeFollowsTheWidth() {
        PageContainer page;
        auto* section = new QWidget;
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        auto* grid = new AdaptiveGridLayout(200, 10);
        QList<QWidget*> cards;
        for (int i = 0; i < 8; ++i) {
            auto* card = new QWidget;
            card->setFixedHeight(80);
            grid->addWidget(card);
            cards << card;
        }
        column->addLayout(grid);
        auto* note = new QLabel(QStringLiteral("Một ghi chú dài xuống dòng khi trang hẹp, ").repeated(6));
        note->setWordWrap(true);
        column->addWidget(note);
        page.addSection(section);
        QWidget* content = page.widget();
        auto* bottom = content->findChild<QWidget*>("page-bottom");
        page.resize(260, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Narrow (one column), wide (four), narrow again, wider still.
        for (int width : {260, 900, 260, 1100}) {
            page.resize(width, 700);
            QTRY_COMPARE(page.viewport()->width(), content->width());
            const QRect lastCard(cards.last()->mapTo(content, QPoint()), cards.last()->size());
            const int end = note->mapTo(content, QPoint()).y() + note->height();
            const auto where = [&] {
                return QString("at %1: content %2, viewport %3, bottom anchor %4, note ends %5, wraps to %6")
                    .arg(width)
                    .arg(content->height())
                    .arg(page.viewport()->height())
                    .arg(bottom->y())
                    .arg(end)
                    .arg(note->heightForWidth(note->width()));
            };
            QTRY_VERIFY2(content->height() == std::max(page.viewport()->height(), bottom->y() + 20),
                         qPrintable(where()));
            QVERIFY2(note->height() >= note->heightForWidth(note->width()), qPrintable(where()));
            QVERIFY2(lastCard.bottom() < note->mapTo(content, QPoint()).y(), qPrintable(where()));
            QCOMPARE(bottom->y(), end);
            QCOMPARE(page.verticalScrollBar()->maximum(), std::max(0, content->height() - page.viewport()->height()));
            if (width > 600) QCOMPARE(page.verticalScrollBar()->maximum(), 0);
            else QVERIFY(page.verticalScrollBar()->maximum() > 0);
        }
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

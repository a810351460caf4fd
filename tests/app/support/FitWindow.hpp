// The main window over the fit checks' machine (FitMachine.hpp), shown in
// Vietnamese and English, light and dark, at the least and the default size,
// with the checks of FitChecks.hpp run over the pages a test names and,
// where asked, over the shell's sheets and dialogs. Faults are gathered over
// a whole test and listed one a line before it fails. Pictures of each case
// go to build/screens/fit-*.png. The states users meet are made too: the
// pointer rests over the processes table when the first reading comes in,
// and moves over each row of every list page in turn (hover buttons shown);
// the quit confirmation lists twelve items.
#pragma once

#include "shell/MainWindow.hpp"

#include "base/Localization.hpp"
#include "freeram/RewardCard.hpp"
#include "services/AppLanguage.hpp"
#include "services/Inbox.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/ThemedRoot.hpp"
#include "support/FitChecks.hpp"
#include "support/FitMachine.hpp"
#include "support/HeldGate.hpp"
#include "support/Settle.hpp"

#include <QAbstractItemView>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tolvane::fittest {

// The rows a user points at: the lists' row widgets (table rows are found
// through their views).
inline constexpr const char* rowNames[] = {"candidateRow", "toolRow",       "sessionRow",        "memoryGroup",
                                           "memoryItem",   "memoryProcess", "backgroundItemRow", "inboxRow"};

class FitWindow {
  public:
    // Once per test program, before any Monitor or Inbox exists: HOME
    // becomes a temporary folder.
    void start() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        RewardCard::reduceMotionOverride() = true;
        writeActionLog(Time::now());
        Monitor::Sources sources = Monitor::Sources::live();
        sources.home = home_.path();
        sources.settingsFile = home_.filePath("Tolvane.conf");
        sources.watchSleep = false;
        auto ahead = clockAhead_;
        sources.clock = [ahead] { return Time::now() + ahead->load(); };
        sources.readSystem = [ahead](std::optional<Disk>) {
            return std::optional(strainedSystem(Time::now() + ahead->load()));
        };
        sources.readCounters = [] { return std::optional<VMCounters>(); };
        sources.readDisk = [] { return Disk{512 * GiB, 23 * GiB}; };
        holding_ = std::make_unique<pagestest::HeldGate::Hold>(firstReading_);
        sources.analyse = [gate = firstReading_, analyse = fixedAnalysis(sessions_)](std::optional<pid_t> front,
                                                                                     TimePoint at) {
            gate->pass();
            return analyse(front, at);
        };
        sources.frontmost = [] { return std::optional<pid_t>(4500); };
        monitor_ = std::make_unique<Monitor>(sources);
        Inbox::shared().loadPreview();
    }

    void stop() {
        holding_.reset();
        window_.reset();
        monitor_.reset();
    }

    void clearFaults() { faults_.clear(); }
    Monitor& monitor() { return *monitor_; }
    // The Claude Code sessions the next readings find.
    std::atomic<int>& sessions() { return *sessions_; }
    // Lets the readings through, the first one included.
    void releaseReadings() { holding_.reset(); }

    // `pages`, and with `sheets` the shell's sheets and dialogs, in each
    // language and appearance at both sizes. The first window waits for the
    // first reading with the pointer over the processes table, which is
    // checked then when `pages` holds it.
    void everyViewFits(const std::vector<Page>& pages, bool sheets = false) {
        bool first = true;
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
                // Held like a --dark start: the window takes the stored look when shown.
                ThemedRoot::holdForLaunch(appearance);
                theme_ = appearance == AppAppearance::dark ? "dark" : "light";
                window_ = std::make_unique<MainWindow>(*monitor_);
                window_->present();
                QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
                if (std::exchange(first, false))
                    firstReading(std::find(pages.begin(), pages.end(), Page::processes) != pages.end());
                for (Size size : sizes) everyView(size, pages, sheets);
                window_.reset();
            }
        }
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        faults_.removeDuplicates();
        // One line per fault: a single message this long would be cut.
        for (const QString& fault : faults_) qInfo().noquote() << fault;
        QVERIFY2(faults_.isEmpty(),
                 qPrintable(QStringLiteral("%1 views do not fit (listed above)").arg(faults_.size())));
    }

    // `page` in each language and appearance as it meets a narrow window:
    // shown at the default size and narrowed to the least, then made anew in
    // the narrow window. `setUp` fills the page's state in the display
    // language; `more` names what else the page must show.
    void narrowed(Page page, const QString& what, const std::function<void()>& setUp,
                  const std::function<QStringList(QWidget*)>& more) {
        holding_.reset(); // when run on its own
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            setUp();
            for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
                ThemedRoot::holdForLaunch(appearance);
                theme_ = appearance == AppAppearance::dark ? "dark" : "light";
                monitor_->setPage(page);
                window_ = std::make_unique<MainWindow>(*monitor_);
                window_->present();
                QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
                resizeTo(sizes[1]);
                pointerAway();
                const auto checkNow = [&](Size size, const QString& state, const QString& picture) {
                    QWidget* shown = window_->page();
                    pagestest::settle(shown);
                    note(shown, what, size, state);
                    for (const QString& fault : more(shown))
                        faults_ << QStringLiteral("%1 at %2%3: %4").arg(what, tag(size), state, fault);
                    window_->grab().save(
                        QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-%2%3.png").arg(what, tag(size), picture));
                };
                checkNow(sizes[1], {}, {});
                resizeTo(sizes[0]);
                checkNow(sizes[0], QStringLiteral(" (narrowed from %1×%2)").arg(sizes[1].width).arg(sizes[1].height),
                         QStringLiteral("-narrowed"));
                monitor_->setPage(page == Page::overview ? Page::about : Page::overview);
                monitor_->setPage(page);
                checkNow(sizes[0], {}, {});
                window_.reset();
            }
        }
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        faults_.removeDuplicates();
        for (const QString& fault : faults_) qInfo().noquote() << fault;
        QVERIFY2(faults_.isEmpty(), qPrintable(QStringLiteral("%1 faults (listed above)").arg(faults_.size())));
    }

  private:
    QString tag(Size size) const {
        return QStringLiteral("%1-%2-%3x%4")
            .arg(Localization::language() == Language::english ? "en" : "vi", theme_)
            .arg(size.width)
            .arg(size.height);
    }

    bool isSheet(const QWidget* root) const {
        return root == window_->quitSheet() || root == window_->forceQuitDialog() || root == window_->welcomeSheet();
    }

    void note(QWidget* root, const QString& what, Size size, const QString& state = {}) {
        for (const QString& fault : faults(root, isSheet(root)))
            faults_ << QStringLiteral("%1 at %2%3: %4").arg(what, tag(size), state, fault);
    }

    void check(QWidget* root, const QString& what, Size size) {
        pagestest::settle(root);
        note(root, what, size);
        window_->grab().save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-%2.png").arg(what, tag(size)));
    }

    // Puts the pointer where no row is: over the sidebar's top.
    void pointerAway() {
        QTest::mouseMove(window_.get(), QPoint(4, window_->height() - 4));
        layOut();
    }

    // Moves the pointer over each row of `page` in turn and checks the page
    // with that row's hover buttons shown; a picture of the page with the
    // pointer over its first row is kept.
    void hoverEachRow(const QString& what, Size size) {
        bool pictured = false;
        const auto over = [&](QWidget* target, QPoint at, const QString& row) {
            QTest::mouseMove(target, at);
            layOut();
            QWidget* page = window_->page();
            if (!page) return;
            note(page, what, size, QStringLiteral(" (pointer over %1)").arg(row));
            if (!pictured)
                window_->grab().save(
                    QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-hover-%2.png").arg(what, tag(size)));
            pictured = true;
        };
        for (const char* name : rowNames) {
            // Found again for each row: a reading may rebuild the page meanwhile.
            const auto rows = [&] {
                QList<QWidget*> shown;
                if (QWidget* page = window_->page())
                    for (QWidget* w : page->findChildren<QWidget*>(QLatin1String(name)))
                        if (w->isVisibleTo(page)) shown << w;
                return shown;
            };
            for (qsizetype i = 0; i < rows().size(); ++i) {
                const QPointer<QWidget> row = rows().value(i);
                if (!row) break;
                const QString name = describe(row);
                for (QWidget* p = row->parentWidget(); p; p = p->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(p)) {
                        area->ensureWidgetVisible(row, 0, 0);
                        break;
                    }
                layOut();
                if (row) over(row, row->rect().center(), name);
            }
        }
        QWidget* page = window_->page();
        if (!page) return;
        for (QAbstractItemView* view : page->findChildren<QAbstractItemView*>()) {
            if (!view->isVisibleTo(page) || !view->model() || qobject_cast<QHeaderView*>(view)) continue;
            const QPointer<QAbstractItemView> alive(view);
            for (int r = 0; alive && r < view->model()->rowCount(); ++r) {
                const QModelIndex index = view->model()->index(r, 0);
                view->scrollTo(index);
                layOut();
                if (!alive) break;
                const QRect cell = view->visualRect(index);
                over(view->viewport(), QPoint(view->viewport()->width() / 2, cell.center().y()),
                     QStringLiteral("a row of %1").arg(describe(view)));
            }
            if (alive) view->scrollToTop();
        }
        pointerAway();
    }

    void everyView(Size size, const std::vector<Page>& pages, bool sheets) {
        window_->resize(size.width, size.height);
        // The X server confirms the new size on its own time; a page checked
        // before that would be laid out for the old one.
        QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(size.width, size.height));
        QCoreApplication::processEvents();
        pointerAway();
        for (Page page : pages) {
            monitor_->setPage(page);
            QTRY_VERIFY(window_->page());
            const QString what = QString::fromUtf8(Pages::rawValue(page).data());
            check(window_->page(), what, size);
            // Layouts do not differ between the appearances: the pointer walks in one.
            if (theme_ == "light") hoverEachRow(what, size);
        }
        if (sheets) everySheet(size);
    }

    void everySheet(Size size) {
        monitor_->setPage(Page::freeRAM);
        // More items than the sheet has room for: the list scrolls, its buttons stay in view.
        std::vector<QuitCandidate> items;
        for (int i = 0; i < 12; ++i) {
            QuitCandidate c;
            c.id = "process:" + std::to_string(4600 + i);
            c.name = i % 3 == 0
                         ? "node /usr/lib/node_modules/very/long/path/server.js --port " + std::to_string(3000 + i)
                         : "node (PID " + std::to_string(4600 + i) + ")";
            c.footprint = (100 + 37 * uint64_t(i)) * MiB;
            items.push_back(c);
        }
        items[0].id = "app:chrome";
        items[0].name = "Google Chrome";
        items[0].footprint = 734003200;
        monitor_->setPendingConfirmation(items);
        QTRY_VERIFY(window_->quitSheet() && window_->quitSheet()->isVisible());
        check(window_->quitSheet(), "quit-confirmation", size);
        window_->quitSheet()->reject();
        QTRY_VERIFY(!window_->quitSheet());
        monitor_->setPendingForceQuit(items[0]);
        QTRY_VERIFY(window_->forceQuitDialog() && window_->forceQuitDialog()->isVisible());
        check(window_->forceQuitDialog(), "force-quit", size);
        window_->forceQuitDialog()->reject();
        QTRY_VERIFY(!window_->forceQuitDialog());
        monitor_->setShowWelcome(true);
        QTRY_VERIFY(window_->welcomeSheet() && window_->welcomeSheet()->isVisible());
        check(window_->welcomeSheet(), "welcome", size);
        monitor_->setShowWelcome(false);
        QTRY_VERIFY(!window_->welcomeSheet());
        monitor_->setShowPalette(true);
        QTRY_VERIFY(window_->paletteLayer());
        check(window_->paletteLayer(), "palette", size);
        monitor_->setShowPalette(false);
        monitor_->setLastFreed(FreedSummary{"F1", 1536 * 1048576ull, 2, 1, std::nullopt, true});
        QTRY_VERIFY(window_->resultCard());
        check(window_->resultCard(), "result-card", size);
        monitor_->setLastFreed(std::nullopt);
    }

    // The processes page with the pointer resting over its table when the
    // first reading comes in, checked when `shown`; then a reading with the
    // activity the rows' labels tell of.
    void firstReading(bool shown) {
        window_->resize(sizes[0].width, sizes[0].height);
        monitor_->setPage(Page::processes);
        QTRY_VERIFY(window_->page());
        auto* table = window_->page()->findChild<QAbstractItemView*>("processTable");
        QVERIFY(table);
        QTest::mouseMove(table->viewport(), table->viewport()->rect().center());
        layOut();
        holding_.reset();
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processesAge().has_value(), 20000);
        if (shown) check(window_->page(), "processes-first-reading", sizes[0]);
        *clockAhead_ = 60;
        const TimePoint before = monitor_->processes().timestamp;
        monitor_->sampleProcesses();
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processes().timestamp > before + 30, 20000);
        pointerAway();
    }

    void resizeTo(Size size) {
        window_->resize(size.width, size.height);
        QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(size.width, size.height));
        QCoreApplication::processEvents();
    }

    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<MainWindow> window_;
    QStringList faults_;
    // Holds the first reading until the pointer rests over a table.
    std::shared_ptr<pagestest::HeldGate> firstReading_ = std::make_shared<pagestest::HeldGate>();
    std::unique_ptr<pagestest::HeldGate::Hold> holding_;
    // Added to the clock once the Monitor has started, so that activity seen
    // after the start shows as such.
    std::shared_ptr<std::atomic<double>> clockAhead_ = std::make_shared<std::atomic<double>>(0.0);
    std::shared_ptr<std::atomic<int>> sessions_ = std::make_shared<std::atomic<int>>(1);
    QString theme_;
};

} // namespace tolvane::fittest

// The inbox page and strip over a real inbox file: inbox times in both
// languages, header and empty state, row icons and tints, marking read (one
// write, none when nothing changes), opening an entry's page, the strip's
// choice of entry, its "+N", and its close button versus a click elsewhere;
// rows of a full, scrolling inbox as tall as their wrapped bodies.
#include "inbox/InboxPage.hpp"
#include "inbox/InboxStrip.hpp"
#include "services/Settings.hpp"

#include "support/ShellTestSupport.hpp"
#include "base/Localization.hpp"
#include "services/AppLanguage.hpp"
#include "shell/MainWindow.hpp"
#include "widgets/Theme.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <ctime>

using namespace tolvane;

namespace {

// 2026-03-15 10:00 in Asia/Ho_Chi_Minh (UTC+7).
constexpr TimePoint now = 1773543600;

// Each entry is dated one minute before `now`, so entries made here tie on date. Leaving
// resolvedAt empty means the condition still lasts. The id also ends the title and the body, which
// lets a test tell from a label's text which entry it shows.
InboxEntry entry(const QString& id, int level, bool read, std::optional<TimePoint> resolvedAt = std::nullopt,
                 QString page = "memory") {
    InboxEntry e;
    e.id = id;
    e.date = now - 60;
    e.level = level;
    e.title = "Tiêu đề " + id;
    e.body = "Nội dung " + id;
    e.page = std::move(page);
    e.read = read;
    e.resolvedAt = resolvedAt;
    return e;
}

} // namespace

class InboxPageTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    // Shared by all tests of the class, so the current page and the settings carry over from one
    // test to the next. A test that depends on them sets them first.
    std::unique_ptr<Monitor> monitor_;
    // Replaced by each seed(), so a test starts with just the entries it passes in.
    std::unique_ptr<Inbox> inbox_;

    QString file() const { return home_.filePath("inbox.json"); }

    // An inbox holding `entries` on disk, with the file removed afterwards so
    // that any later write shows up as the file's return.
    void seed(std::vector<InboxEntry> entries) {
        // The inbox gets a fixed clock, so its own idea of the present agrees with the dates that
        // entry() gives.
        inbox_ = std::make_unique<Inbox>(file(), [] { return now; });
        inbox_->setEntries(std::move(entries));
        QFile::remove(file());
    }

    // Finds a row by its "entryId" property, or returns null. isVisibleTo() asks whether the row
    // would show if the page did, so this also works on pages that are never shown. Rows are
    // looked up again after a change, since the page may have replaced them.
    static QWidget* rowOf(QWidget& page, const QString& id) {
        for (auto* r : page.findChildren<QWidget*>("inboxRow"))
            if (r->property("entryId").toString() == id && r->isVisibleTo(&page)) return r;
        return nullptr;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The expected texts are local times at UTC+7. The variable alone may not reach the C
        // library once it has read the zone, hence the tzset() that follows, and both come before
        // any time is formatted.
        qputenv("TZ", "Asia/Ho_Chi_Minh");
        ::tzset();
        // Most expected texts in this class are Vietnamese; tests that switch the language put it
        // back.
        Localization::setLanguage(Language::vietnamese);
        monitor_ = std::make_unique<Monitor>(shelltest::sources(home_.path(), home_.filePath("Tolvane.conf")));
    }
    // Releases the monitor within the test run, while the temporary directory holding its settings
    // file still exists.
    void cleanupTestCase() { monitor_.reset(); }

    // The rule pinned here: a time on the same local calendar day as `now` shows the hour alone,
    // and any other day adds day and month. `now` is 10:00, so three hours earlier gives "07:00".
    void inboxTime_data() {
        QTest::addColumn<double>("date");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::newRow("today vi") << now - 3 * 3600.0 << false << "07:00";
        QTest::newRow("today en") << now - 3 * 3600.0 << true << "07:00";
        // Exactly 36000 seconds before `now`, the first second of the day, which still counts as
        // today. The next rows lie 50 minutes earlier, at 23:10, and already carry the date
        // although less than eleven hours have passed.
        QTest::newRow("midnight today") << 1773507600.0 << false << "00:00";
        QTest::newRow("yesterday 23:10 vi") << 1773504600.0 << false << "23:10 · 14/03";
        // English keeps the same order, day before month.
        QTest::newRow("yesterday 23:10 en") << 1773504600.0 << true << "23:10 · 14/03";
        // 365 days back is again 15 March, so comparing only day and month would wrongly take it
        // for today.
        QTest::newRow("a year earlier, same day") << now - 365 * 86400.0 << false << "10:00 · 15/03";
        // A future day gets its date too: the rule is "not today", not "earlier than today".
        QTest::newRow("tomorrow") << now + 86400.0 << false << "10:00 · 16/03";
    }
    void inboxTime() {
        QFETCH(double, date);
        QFETCH(bool, english);
        QFETCH(QString, text);
        // The language is global state, so it is set for each row and returned to Vietnamese for
        // the tests that follow.
        Localization::setLanguage(english ? Language::english : Language::vietnamese);
        QCOMPARE(InboxTexts::time(date, now), text);
        Localization::setLanguage(Language::vietnamese);
    }

    void emptyInbox() {
        seed({});
        InboxPage page(*monitor_, *inbox_);
        QCOMPARE(page.findChild<QLabel*>("inboxHeader")->text(), "Chưa có thông báo nào");
        QVERIFY(!page.findChild<QPushButton*>("inboxMarkAll")->isEnabled());
        QVERIFY(page.findChild<QWidget*>("inboxEmpty"));
        QVERIFY(page.findChild<QLabel*>("inboxFooter"));
        // The strip is built with an empty callback, which is enough because nothing clicks it.
        InboxStrip strip(*inbox_, {});
        QVERIFY(strip.isHidden());
    }

    void rowsShowLevelAndEnd() {
        // A is unread but resolved, B and D are unread and still open, and C is read. The header's
        // 3 therefore counts A as well: the end of a condition does not mark its entry read.
        seed({entry("A", 2, false, now - 30), entry("B", 1, false), entry("C", 0, true),
              entry("D", 2, false, {}, "nope")});
        InboxPage page(*monitor_, *inbox_);
        QCOMPARE(page.findChild<QLabel*>("inboxHeader")->text(), "3 chưa đọc");
        struct Want {
            const char* id;
            const char* symbol;
            const char* colour;
        };
        // An entry that has ended shows a green check whatever its level, as A does at level 2.
        // Among open ones, levels 0 and 1 share a symbol and differ in tint, while level 2 has its
        // own symbol in red.
        for (const Want& w :
             {Want{"A", "checkmark.circle.fill", "green"}, Want{"B", "exclamationmark.circle.fill", "orange"},
              Want{"C", "exclamationmark.circle.fill", "green"}, Want{"D", "exclamationmark.triangle.fill", "red"}}) {
            QWidget* row = rowOf(page, w.id);
            QVERIFY2(row, w.id);
            auto* icon = row->findChild<QLabel*>("inboxRowIcon");
            QCOMPARE(icon->property("symbol").toString(), w.symbol);
            // The widget carries its symbol and tint as properties, so the icon can be checked
            // without comparing pixels.
            QCOMPARE(icon->property("tint").value<QColor>(), Theme::colour(w.colour));
        }
        QWidget* a = rowOf(page, "A");
        // The views date against the wall clock; the table above pins the rule.
        QCOMPARE(a->findChild<QLabel*>("inboxRowEnded")->text(), "Đã hết lúc " + InboxTexts::time(now - 30));
        // The button to mark as read depends on the read flag alone: A keeps it after its end, and
        // C, already read, has none.
        QVERIFY(a->findChild<QPushButton*>("inboxRowRead"));
        QCOMPARE(rowOf(page, "A")->findChild<QLabel*>("inboxRowTime")->text(), InboxTexts::time(now - 60));
        QVERIFY(!rowOf(page, "C")->findChild<QPushButton*>("inboxRowRead"));
        QVERIFY(!rowOf(page, "C")->findChild<QLabel*>("inboxRowTitle")->font().bold());
        // Asks only for something heavier than normal, so the exact weight of unread titles can
        // change.
        QVERIFY(rowOf(page, "B")->findChild<QLabel*>("inboxRowTitle")->font().weight() > QFont::Normal);
        // An unknown page opens the overview and is named so.
        QCOMPARE(rowOf(page, "D")->findChild<QPushButton*>("inboxRowOpen")->text(), "Xem Tổng quan ›");
    }

    // seed() removes the file, so its absence proves that nothing was written. An unknown id and
    // the already read B must both leave it absent.
    void markingReadWritesOnlyOnChange() {
        seed({entry("A", 1, false), entry("B", 2, true)});
        InboxPage page(*monitor_, *inbox_);
        inbox_->markRead("unknown");
        inbox_->markRead("B");
        QVERIFY(!QFile::exists(file()));
        // The click has to write before it returns, as the file is checked at once. The page's own
        // labels and buttons may follow a little later and are awaited.
        rowOf(page, "A")->findChild<QPushButton*>("inboxRowRead")->click();
        QVERIFY(QFile::exists(file()));
        QVERIFY(inbox_->unread().empty());
        QTRY_COMPARE(page.findChild<QLabel*>("inboxHeader")->text(), "Đã đọc hết");
        QTRY_VERIFY(!rowOf(page, "A")->findChild<QPushButton*>("inboxRowRead"));
        QVERIFY(!page.findChild<QPushButton*>("inboxMarkAll")->isEnabled());
        // Removed again so that the next call, made with everything read, can be seen to write
        // nothing.
        QFile::remove(file());
        inbox_->markAllRead();
        QVERIFY(!QFile::exists(file()));

        // Two unread entries and a fresh page for the other way round: the button is enabled, and
        // one click clears both and writes the file.
        seed({entry("A", 1, false), entry("B", 2, false)});
        InboxPage again(*monitor_, *inbox_);
        auto* all = again.findChild<QPushButton*>("inboxMarkAll");
        QVERIFY(all->isEnabled());
        all->click();
        QVERIFY(QFile::exists(file()));
        QVERIFY(inbox_->unread().empty());
    }

    void openMarksReadThenSwitchesPage() {
        // "settings" is a page the inbox knows and "bogus" is not, so the two rows cover the named
        // page and the fallback to the overview.
        seed({entry("S", 1, false, {}, "settings"), entry("X", 1, false, {}, "bogus")});
        InboxPage page(*monitor_, *inbox_);
        auto* open = rowOf(page, "S")->findChild<QPushButton*>("inboxRowOpen");
        QCOMPARE(open->text(), "Xem Cài đặt ›");
        QList<bool> readWhenSwitched;
        // The handler notes whether the first entry, S, was already read at the moment the page
        // changed. Comparing with exactly one `true` checks both the order, mark first and switch
        // second, and that there was a single switch.
        auto c = connect(monitor_.get(), &Monitor::pageChanged, this,
                         [&] { readWhenSwitched << inbox_->entries()[0].read; });
        open->click();
        QCOMPARE(monitor_->page(), Page::settings);
        QCOMPARE(readWhenSwitched, QList<bool>{true});
        // Marking S read may rebuild the list, so the row for X is awaited and looked up anew.
        QTRY_VERIFY(rowOf(page, "X"));
        rowOf(page, "X")->findChild<QPushButton*>("inboxRowOpen")->click();
        QCOMPARE(monitor_->page(), Page::overview);
        // The handler refers to a local list while the monitor lives on into later tests, so
        // leaving it connected would let a later page change write to a list that is gone.
        disconnect(c);
    }

    void aSettingsEntryOpensTheAgentTab() {
        seed({entry("S", 1, false, {}, "settings"), entry("D", 1, false, {}, "disk")});
        // Starts from a tab other than "agents", so both outcomes show: opening the disk entry
        // must leave "look" alone, and opening the settings entry must change it.
        monitor_->settings().setSettingsTab("look");
        InboxPage page(*monitor_, *inbox_);
        rowOf(page, "D")->findChild<QPushButton*>("inboxRowOpen")->click();
        QCOMPARE(monitor_->settings().settingsTab(), QString("look"));
        // The first click moved the monitor to another page; this puts it back on the inbox before
        // the second row is used.
        monitor_->setPage(Page::inbox);
        QTRY_VERIFY(rowOf(page, "S"));
        rowOf(page, "S")->findChild<QPushButton*>("inboxRowOpen")->click();
        QCOMPARE(monitor_->page(), Page::settings);
        QCOMPARE(monitor_->settings().settingsTab(), QString("agents"));
    }

    // A full inbox scrolls; every row still gets the height its wrapped
    // body needs, at the widths where the body wraps onto several lines.
    void rowsAreAsTallAsTheirWrappedBody_data() {
        // The language travels as an int, which QTest can store without a meta-type declared for
        // the enum.
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("body");
        QTest::newRow("en 1100 wide")
            << int(Language::english) << QSize(1100, 680)
            << "Swap has grown past the red line while memory pressure stays high. Close an app you are not "
               "using, or end an agent session that has been idle for hours, to give the memory back before "
               "the machine starts to stall.";
        QTest::newRow("vi 720x480")
            << int(Language::vietnamese) << QSize(720, 480)
            << "Swap đã vượt ngưỡng đỏ trong khi áp lực bộ nhớ vẫn cao. Hãy đóng một app không dùng đến, "
               "hoặc kết thúc một phiên agent đã ngồi yên nhiều giờ, để trả lại bộ nhớ trước khi máy bắt "
               "đầu đứng hình.";
    }
    void rowsAreAsTallAsTheirWrappedBody() {
        QFETCH(int, language);
        QFETCH(QSize, size);
        QFETCH(QString, body);
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language(language)));
        // Runs even when a failed check returns early. It is declared before the window, so the
        // window is destroyed first and the language and the shared inbox are reset after it.
        auto restore = qScopeGuard([] {
            AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
            Inbox::shared().setEntries({});
        });
        std::vector<InboxEntry> entries;
        // The moduli mix levels, read and resolved entries independently. Where i % 3 is not 1,
        // the body text is doubled and cut to 1, 1.5, 2 or 2.5 times its length as i % 4 goes from
        // 0 to 3. At 2.5 the cut lies beyond the doubled text, so the whole of it stays: entry 5
        // gets 1.5 lengths, entry 3 all of the doubled text.
        for (int i = 0; i < 100; ++i) {
            InboxEntry e =
                entry(QString::number(i), i % 3, i % 4 == 0, i % 5 == 0 ? std::optional(now - 30) : std::nullopt);
            // Short bodies and long ones of two to four lines mixed.
            if (i % 3 != 1) e.body = (body + ' ' + body).left(body.size() * (2 + i % 4) / 2);
            entries.push_back(std::move(e));
        }
        // The window is given only the monitor, so its inbox page reads the shared inbox, not
        // `inbox_`. Entries and page are set before the window is built, so it opens on the full
        // list.
        Inbox::shared().setEntries(std::move(entries));
        monitor_->setPage(Page::inbox);
        MainWindow window(*monitor_);
        window.resize(size);
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* scroll = window.page()->findChild<QScrollArea*>("pageContainer");
        QVERIFY(scroll);
        // Lists the rows whose body label is lower than its wrapped text needs at its present
        // width, as "id: height < needed". An empty string means all is well, and a failing
        // comparison prints the rows at fault.
        const auto squeezed = [&] {
            QStringList out;
            for (auto* row : window.page()->findChildren<QWidget*>("inboxRow")) {
                // Rows scrolled out of view are passed over, which is why the check is repeated at
                // other scroll positions.
                if (row->visibleRegion().isEmpty()) continue;
                auto* text = row->findChild<QLabel*>("inboxRowBody");
                const int needed = text->heightForWidth(text->width());
                if (text->height() < needed)
                    out << QString("%1: %2 < %3")
                               .arg(row->property("entryId").toString())
                               .arg(text->height())
                               .arg(needed);
            }
            return out.join(", ");
        };
        // A range above zero means that the content is taller than the view, the case this test is
        // about.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The bodies must wrap for the check to mean anything.
        auto* first = window.page()->findChildren<QLabel*>("inboxRowBody").first();
        // Entry 0 has one of the long bodies, so its label must need at least two lines at this
        // width.
        QVERIFY(first->heightForWidth(first->width()) >= 2 * first->fontMetrics().lineSpacing());
        QTRY_COMPARE(squeezed(), QString());
        // Middle and end of the list; the top was checked just before. Each move is followed by a
        // wait, so rows newly in view can settle.
        for (int at : {scroll->verticalScrollBar()->maximum() / 2, scroll->verticalScrollBar()->maximum()}) {
            scroll->verticalScrollBar()->setValue(at);
            QTRY_COMPARE(squeezed(), QString());
        }
        // Saving a picture does not create missing folders, so the folder is made first. Language
        // and size go into the name to keep the two rows' pictures apart.
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        window.grab().save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/inbox-full-%1-%2x%3.png")
                               .arg(Language(language) == Language::english ? "en" : "vi")
                               .arg(size.width())
                               .arg(size.height()));
    }

    void stripShowsNewestUnresolvedUnread() {
        // N has ended and R is read, so the choice is between M and O. They have the same date,
        // and M, first in the list, wins although O has the higher level. "+2" counts the other
        // unread entries, N among them: three unread less the one shown.
        seed({entry("N", 2, false, now), entry("M", 1, false), entry("O", 2, false), entry("R", 1, true)});
        InboxStrip strip(*inbox_, {});
        QVERIFY(!strip.isHidden());
        QCOMPARE(strip.findChild<QLabel*>("inboxStripTitle")->text(), "Tiêu đề M");
        QCOMPARE(strip.findChild<QLabel*>("inboxStripDetail")->text(), InboxTexts::time(now - 60) + " · Nội dung M");
        QCOMPARE(strip.findChild<QLabel*>("inboxStripMore")->text(), "+2");

        // With one unread entry there is nothing more to count, so the label is hidden rather than
        // showing "+0".
        seed({entry("M", 1, false), entry("R", 1, true)});
        InboxStrip single(*inbox_, {});
        QVERIFY(single.findChild<QLabel*>("inboxStripMore")->isHidden());

        // An unread entry that has ended does not bring up the strip by itself, although it does
        // count towards "+N" when another entry is shown.
        seed({entry("N", 2, false, now), entry("R", 1, true)});
        InboxStrip none(*inbox_, {});
        QVERIFY(none.isHidden());
    }

    // The close button marks the shown entry read and writes the file but must not call the
    // callback. The strip then moves on to K. A click elsewhere on the strip marks K read and
    // opens its page, and the unknown "nope" becomes the overview.
    void stripCloseOnlyMarksReadClickAlsoOpens() {
        seed({entry("M", 1, false, {}, "disk"), entry("K", 2, false, {}, "nope")});
        QList<Page> opened;
        InboxStrip strip(*inbox_, [&](Page p, const std::optional<QString>&) { opened << p; });
        strip.resize(360, 60);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QTest::mouseClick(strip.findChild<QToolButton*>("inboxStripClose"), Qt::LeftButton);
        QVERIFY(opened.isEmpty());
        QVERIFY(inbox_->entries()[0].read);
        QVERIFY(QFile::exists(file()));
        QTRY_COMPARE(strip.findChild<QLabel*>("inboxStripTitle")->text(), "Tiêu đề K");
        // A point near the top left corner, so that the strip gets the click and not its close
        // button.
        QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(4, 4));
        QCOMPARE(opened, QList<Page>{Page::overview});
        QVERIFY(inbox_->unread().empty());
        // With the last unread entry gone the strip hides itself, after a wait as for its other
        // updates.
        QTRY_VERIFY(strip.isHidden());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(InboxPageTest)
#include "InboxPageTest.moc"

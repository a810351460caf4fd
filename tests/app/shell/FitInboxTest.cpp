// The log and inbox pages fit the window at the least (720×480) and the
// default size (980×680), in Vietnamese and English, light and dark, with the
// pointer over each of their rows in turn (see support/FitWindow.hpp). A full
// inbox of the longest notices fits a window narrowed to the least as well.
#include "support/FitWindow.hpp"
#include "monitor/IncidentTexts.hpp"
#include "services/Notifier.hpp"
#include "widgets/Theme.hpp"

#include <QUuid>

using namespace tolvane;

namespace {

// Every title the app raises a notice with: each metric's alerts, each
// incident's, and those of the notices raised on their own.
std::vector<NoticeText> noticeTitles() {
    std::vector<NoticeText> titles;
    for (Metric metric : Metrics::all)
        for (Level level : {Level::warning, Level::critical}) titles.push_back(Notifier::alertTitleText(metric, level));
    Incident frozen{Incident::Kind::gap, 0, 600.0, 20000, {}, std::nullopt};
    titles.push_back(IncidentTexts::titleText(frozen));
    for (auto kind :
         {Incident::Kind::gap, Incident::Kind::uiStall, Incident::Kind::endedWhileStrained, Incident::Kind::sleep})
        titles.push_back(IncidentTexts::titleText(Incident{kind, 0, 30.0, 500, {}, std::nullopt}));
    for (const char* key :
         {"Swap đang rất nặng", "Cấu hình máy", "Tệp phối hợp agent bị hỏng", "Chỗ việc nặng bị giữ quá 2 giờ"})
        titles.push_back(NoticeText::key(key));
    return titles;
}

// A full inbox in the display language: 100 notices, the longest titles
// first (unread, in the wider bold), each dated an earlier day so that its
// time carries the date, with the longest body and every page's link.
std::vector<InboxEntry> fullInbox(TimePoint now) {
    std::vector<NoticeText> titles = noticeTitles();
    QFont bold = Theme::font(Theme::TextStyle::body);
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    std::stable_sort(titles.begin(), titles.end(), [&](const NoticeText& a, const NoticeText& b) {
        return metrics.horizontalAdvance(a.shown()) > metrics.horizontalAdvance(b.shown());
    });
    Incident ended{Incident::Kind::endedWhileStrained, now - 90000, 30.0, 4000, "claude", true};
    const NoticeText body = IncidentTexts::describeText(ended);
    std::vector<InboxEntry> entries;
    for (int i = 0; i < 100; ++i) {
        const NoticeText& title = titles[size_t(i) % titles.size()];
        const Page page = Pages::all()[size_t(i) % Pages::all().size()];
        InboxEntry e;
        e.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        e.date = now - 86400 - 5000.0 * i;
        e.level = 1 + i % 2;
        e.title = title.shown();
        e.body = body.shown();
        e.page = QString::fromUtf8(Pages::rawValue(page).data(), qsizetype(Pages::rawValue(page).size()));
        e.read = i % 3 == 2;
        if (i % 4 == 1) e.resolvedAt = e.date + 600;
        e.titleText = title;
        e.bodyText = body;
        entries.push_back(std::move(e));
    }
    return entries;
}

} // namespace

class FitInboxTest : public QObject {
    Q_OBJECT
    fittest::FitWindow fit_;

  private Q_SLOTS:
    void init() { fit_.clearFaults(); }
    void initTestCase() { fit_.start(); }
    void cleanupTestCase() { fit_.stop(); }

    void everyViewFits() { fit_.everyViewFits({Page::log, Page::inbox}); }

    // A full inbox of the longest notices: each title wraps beside its time,
    // and "Mark All as Read" stays in view.
    void longestNoticesFit() {
        fit_.narrowed(
            Page::inbox, "inbox-longest", [] { Inbox::shared().setEntries(fullInbox(Time::now())); },
            [](QWidget* page) {
                QStringList found;
                const QRect room = fittest::visiblePart(page, page->window()).rect;
                auto* markAll = page->findChild<QPushButton*>("inboxMarkAll");
                if (!markAll || fittest::visiblePart(markAll, page->window()).rect != fittest::inWindow(markAll))
                    found << QStringLiteral("\"%1\" is not wholly in view")
                                 .arg(markAll ? fittest::plain(markAll->text()) : "");
                const QList<QLabel*> times = page->findChildren<QLabel*>("inboxRowTime");
                if (times.size() != 100) found << QStringLiteral("%1 row times, not 100").arg(times.size());
                for (const QLabel* time : times) {
                    const QRect r = fittest::inWindow(time);
                    if (time->width() < time->sizeHint().width() || r.left() < room.left() || r.right() > room.right())
                        found << QStringLiteral("the time \"%1\" of \"%2\" is cut (%3 px wide at %4)")
                                     .arg(time->text(),
                                          time->parentWidget()->findChild<QLabel*>("inboxRowTitle")->text())
                                     .arg(time->width())
                                     .arg(r.left());
                }
                return found;
            });
        Inbox::shared().loadPreview();
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FitInboxTest)
#include "FitInboxTest.moc"

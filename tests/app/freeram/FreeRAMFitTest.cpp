// The free-RAM page in the main window at its smallest size (720×480) and
// its default (980×680), in Vietnamese and English, light and dark, with the rows' states users meet:
// activity labels, a running app, a quit that did not end ("Buộc thoát…"), a
// long name, and the pointer over each row in turn (its "Giữ" shown). Nothing
// of the page lies past the window's right edge, no row's texts overlap or
// are cut, the page keeps its width as the pointer crosses the rows, and an
// unticked box stands out from its card in both appearances. Keeping a row
// under the resting pointer moves no row while the rows hold still.
// Pictures go to build/screens/free-ram-fit-*.png.
#include "support/PagesTestSupport.hpp"

#include "freeram/CandidateRow.hpp"
#include "freeram/FreeRAMPage.hpp"
#include "services/AppLanguage.hpp"
#include "shell/MainWindow.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/TickBox.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QStyleOptionButton>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>

#include <functional>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = QStringLiteral("in ") + p->objectName();
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
    return QStringLiteral("%1 (%2) \"%3\"").arg(QString::fromUtf8(w->metaObject()->className()), name, text);
}

// The widgets a user reads or presses: none holds another one that is shown.
QList<QWidget*> leaves(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        if (qobject_cast<QScrollBar*>(w)) continue;
        bool holds = false;
        for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            holds = holds || child->isVisibleTo(root);
        if (!holds) out << w;
    }
    return out;
}

// What does not fit on the page: anything past the viewport's sides, a
// row's widgets that overlap, a wrapped label shorter than its lines.
QStringList faults(FreeRAMPage& page) {
    QStringList found;
    QWidget* viewport = page.viewport();
    if (page.widget()->width() > viewport->width())
        found << QStringLiteral("the page's content is %1 px wide in a %2 px window area")
                     .arg(page.widget()->width())
                     .arg(viewport->width());
    for (QWidget* w : leaves(page.widget())) {
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        if (r.left() < 0 || r.right() >= viewport->width())
            found << QStringLiteral("%1 spans x %2–%3, past the page's %4 px")
                         .arg(describe(w))
                         .arg(r.left())
                         .arg(r.right())
                         .arg(viewport->width());
        if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                found
                    << QStringLiteral("%1 wraps to %2 px but has %3").arg(describe(w)).arg(needed).arg(label->height());
        }
    }
    for (auto* row : page.findChildren<CandidateRow*>("candidateRow")) {
        if (!row->isVisibleTo(&page)) continue;
        const QList<QWidget*> parts = leaves(row);
        for (int i = 0; i < parts.size(); ++i)
            for (int j = i + 1; j < parts.size(); ++j) {
                const QRect a(parts[i]->mapTo(row, QPoint(0, 0)), parts[i]->size());
                const QRect b(parts[j]->mapTo(row, QPoint(0, 0)), parts[j]->size());
                if (a.intersects(b))
                    found << QStringLiteral("%1 overlaps %2 in row %3")
                                 .arg(describe(parts[i]), describe(parts[j]), row->property("candidateId").toString());
            }
    }
    return found;
}

// Tries `attempt` every 50 ms until it succeeds or `ms` have passed. Unlike
// a QTRY_ macro, which evaluates its expression once more after it held, it
// stops at the first success: an attempt that moves the pointer and processes
// events may undo what the one before found.
bool until(const std::function<bool()>& attempt, int ms) {
    QDeadlineTimer deadline(ms);
    while (!attempt()) {
        if (deadline.hasExpired()) return false;
        QTest::qWait(50);
    }
    return true;
}

CandidateRow* rowOf(QWidget& page, const char* id) {
    for (auto* row : page.findChildren<CandidateRow*>("candidateRow"))
        if (row->isVisibleTo(&page) && row->property("candidateId") == id) return row;
    return nullptr;
}

// An unticked box whose frame has less than the least contrast with the
// card face beside it, in either appearance, as the window draws it.
QStringList faintBoxes(QWidget& window, FreeRAMPage& page) {
    QStringList found;
    for (auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        AppAppearances::apply(appearance);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // A rebuild the theme switch queued may replace the rows, and the page may
        // scroll itself, while the box is brought into view: look again until the
        // box found is still there and wholly inside the page's viewport.
        QPointer<QCheckBox> box;
        auto inView = [&] {
            if (!box) return false;
            const QRect shown(box->mapTo(page.viewport(), QPoint(0, 0)), box->size());
            return page.viewport()->rect().contains(shown);
        };
        const bool measurable = QTest::qWaitFor(
            [&] {
                if (!inView()) {
                    box = nullptr;
                    for (auto* row : page.findChildren<CandidateRow*>("candidateRow"))
                        if (row->isVisibleTo(&page) && !row->isSelected() && !row->isHovering())
                            if (auto* check = row->findChild<QCheckBox*>("candidateCheck"); check && check->isEnabled())
                                box = check;
                    if (box) page.ensureWidgetVisible(box, 0, 40);
                    QCoreApplication::processEvents();
                }
                return inView();
            },
            5000);
        if (!measurable || !inView()) {
            found << "no unticked box in view to measure";
            continue;
        }
        const QImage image = window.grab().toImage();
        const double ratio = image.devicePixelRatio();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()
                                    ->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
                                    .translated(box->mapTo(&window, QPoint(0, 0)));
        auto pixel = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
        const QColor edge = pixel(indicator.left(), indicator.center().y());
        const QColor face = pixel(indicator.left() - 4, indicator.center().y());
        const double contrast = TickBox::contrast(edge, face);
        if (contrast < TickBox::leastContrast)
            found << QStringLiteral("%1: an unticked box's frame %2 on %3 has a contrast of %4")
                         .arg(appearance == AppAppearance::dark ? "dark" : "light", edge.name(), face.name())
                         .arg(contrast, 0, 'f', 2);
    }
    AppAppearances::apply(AppAppearance::system);
    QCoreApplication::processEvents();
    return found;
}

} // namespace

class FreeRAMFitTest : public QObject {
    Q_OBJECT
    Harness h_;

    // Rows in every state a status column shows: idle for long, active a few
    // seconds ago, running, frontmost, and a quit that did not end.
    void busyMachine() {
        // Past the monitor's warm-up, so that recent activity is told as such.
        *h_.clock = std::max(*h_.clock, start + 120);
        const TimePoint reading = *h_.clock + 1;
        auto recent = app("Zed", 400 * MiB, 0.5, start - (reading - 13)); // active 13 s before the reading
        auto longName = app("node /usr/lib/node_modules/very/long/path/server.js --port 3000", 350 * MiB, 0, 7200);
        auto front = app("Terminal", 120 * MiB, 1, 60);
        front.app.isFrontmost = true;
        h_.snapshot->apps = {app("Slack", 900 * MiB, 0, 7200),
                             app("Claude", 700 * MiB, 0, 7200),
                             recent,
                             app("Firefox", 300 * MiB, 40, 0),
                             longName,
                             front};
        h_.snapshot->sessions.clear();
        h_.analyse();
    }

    // The page at `size` in the current language, checked at rest and with
    // the pointer over each row; pictures in both appearances.
    void checkPage(const QString& tag, QSize size) {
        MainWindow window(*h_.monitor);
        h_.monitor->setPage(Page::freeRAM);
        window.resize(size);
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.windowHandle()->geometry().size(), size);
        FreeRAMPage* page = nullptr;
        QTRY_VERIFY((page = qobject_cast<FreeRAMPage*>(window.page())));
        QTRY_VERIFY(rowOf(*page, "app:/opt/Claude"));
        QTRY_COMPARE(rowOf(*page, "app:/opt/Claude")->property("status").toInt(), int(CandidateRow::Status::forceQuit));
        QVERIFY(rowOf(*page, "app:/opt/Zed")->findChild<QWidget*>()); // built
        QCoreApplication::processEvents();

        QStringList found;
        for (const QString& fault : faults(*page)) found << "at rest: " + fault;
        const int width = page->widget()->width();
        QStringList ids;
        for (auto* row : page->findChildren<CandidateRow*>("candidateRow"))
            if (row->isVisibleTo(page)) ids << row->property("candidateId").toString();
        QVERIFY(ids.size() >= 6);
        for (const QString& id : ids) {
            // The page scrolls itself to the top a few times after it is shown:
            // bring the row under the pointer until it stays there.
            // A reading may rebuild the rows meanwhile.
            QPointer<CandidateRow> row;
            // The pointer itself goes there too: a scroll makes the page point
            // again wherever the pointer is.
            const bool hovered = until(
                [&] {
                    row = rowOf(*page, id.toUtf8().constData());
                    if (!row) return false;
                    page->ensureWidgetVisible(row, 0, 20);
                    const QPoint at = row->mapTo(&window, QPoint(row->width() / 2, row->height() / 2));
                    QCursor::setPos(window.mapToGlobal(at));
                    QTest::mouseMove(&window, at);
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    return row && row->isHovering();
                },
                15000);
            QVERIFY2(hovered, qPrintable("the pointer never rested over " + id));
            if (auto* keep = row->findChild<QWidget*>("candidateKeep"); keep && !keep->isVisible())
                found << id + " hovered shows no keep button";
            for (const QString& fault : faults(*page)) found << "pointer over " + id + ": " + fault;
            if (page->widget()->width() != width)
                found << QStringLiteral("pointer over %1: the page's width went from %2 to %3 px")
                             .arg(id)
                             .arg(width)
                             .arg(page->widget()->width());
            if (id == ids.first()) QVERIFY(pictures(window, "free-ram-fit-hover-" + tag));
        }
        for (const QString& fault : faintBoxes(window, *page)) found << fault;
        page->ensureWidgetVisible(page->findChild<QWidget*>("freeRAMQuit"));
        QVERIFY(pictures(window, "free-ram-fit-bottom-" + tag));
        for (const QString& fault : found) qInfo().noquote() << fault;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 faults (listed above)").arg(found.size())));
    }

  private Q_SLOTS:
    void initTestCase() {
        CandidateBuilder::ramThreshold = 10 * MiB;
        h_.make();
        h_.monitor->setShowWelcome(false);
        busyMachine();
        // Claude's quit does not end it: its row offers the force quit.
        *h_.stubborn = true;
        for (const auto& c : h_.monitor->candidates())
            if (c.id == "app:/opt/Claude") h_.monitor->quitAll({c});
        QTRY_VERIFY_WITH_TIMEOUT(h_.monitor->actionStates().count("app:/opt/Claude") &&
                                     h_.monitor->actionStates().at("app:/opt/Claude") == ActionState::notQuit,
                                 10000);
        *h_.stubborn = false;
    }

    void cleanupTestCase() { AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese); }

    void fitsWithEveryRowHovered_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        // Vietnamese first: installing it does not take an English translation out again.
        QTest::newRow("vi-720x480") << int(Language::vietnamese) << QSize(720, 480);
        QTest::newRow("vi-980x680") << int(Language::vietnamese) << QSize(980, 680);
        QTest::newRow("en-720x480") << int(Language::english) << QSize(720, 480);
        QTest::newRow("en-980x680") << int(Language::english) << QSize(980, 680);
    }
    void fitsWithEveryRowHovered() {
        QFETCH(int, language);
        QFETCH(QSize, size);
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language(language)));
        // The notes are written in the language of the reading.
        busyMachine();
        checkPage(QString::fromLatin1(QTest::currentDataTag()), size);
    }

    // "Giữ" under the resting pointer greys its row in place ("Đã giữ"
    // where the button was): the row keeps its height while the rows hold
    // still, so no row moves under the pointer.
    void keepingMovesNoRowWhileHeld_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("vi-720x480") << int(Language::vietnamese);
        QTest::newRow("en-720x480") << int(Language::english);
    }
    void keepingMovesNoRowWhileHeld() {
        QFETCH(int, language);
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language(language)));
        busyMachine();
        // Three copies of one app running: the longest note, over several lines.
        auto editor = app("Code", 1000 * MiB, 0, 7200);
        editor.otherInstances = {ProcessIdentity(4201, 1, 0), ProcessIdentity(4202, 1, 0)};
        h_.snapshot->apps.push_back(editor);
        h_.analyse();
        auto restore = qScopeGuard([this] { busyMachine(); });
        MainWindow window(*h_.monitor);
        h_.monitor->setPage(Page::freeRAM);
        window.resize(720, 480);
        window.present();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FreeRAMPage* page = nullptr;
        QTRY_VERIFY((page = qobject_cast<FreeRAMPage*>(window.page())));
        QElapsedTimer since;
        since.start();
        QTRY_VERIFY_WITH_TIMEOUT(since.elapsed() > PageContainer::topDelays.back() + 300, 10000);
        const char* id = "app:/opt/Code";
        QTRY_VERIFY(rowOf(*page, id));
        page->ensureWidgetVisible(rowOf(*page, id), 0, 20);
        QCoreApplication::processEvents();
        QPointer<QWidget> keep = rowOf(*page, id)->findChild<QWidget*>("candidateKeep");
        QTest::mouseMove(&window, rowOf(*page, id)->mapTo(&window, QPoint(20, 20)));
        QTRY_VERIFY(page->held() && keep->isVisible());
        const QPoint at = keep->mapTo(&window, keep->rect().center());
        QTest::mouseMove(&window, at);
        const auto tops = [&] {
            std::map<QString, int> out;
            for (auto* row : page->findChildren<CandidateRow*>("candidateRow"))
                if (row->isVisibleTo(page))
                    out[row->property("candidateId").toString()] = row->mapTo(&window, QPoint(0, 0)).y();
            return out;
        };
        const auto before = tops();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(rowOf(*page, id) && rowOf(*page, id)->findChild<QWidget*>("candidateKept"));
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QVERIFY(page->held());
        QStringList moved;
        const auto after = tops();
        for (const auto& [row, top] : before)
            if (after.count(row) && after.at(row) != top)
                moved << QStringLiteral("%1 from %2 to %3").arg(row).arg(top).arg(after.at(row));
        QVERIFY(pictures(window, "free-ram-fit-kept-" + QString::fromLatin1(QTest::currentDataTag())));
        h_.monitor->keep(id, false);
        QVERIFY2(moved.isEmpty(), qPrintable(moved.join("; ")));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FreeRAMFitTest)
#include "FreeRAMFitTest.moc"

// The development-servers page: reading, then the empty state; fixed servers
// (port chips, the network badge, the context menu, a folder nothing can
// reveal, orphans of one session), columns sized to their texts, a network
// badge that moves under the chips in a narrow row, more servers than fit
// (one on five ports) in the smallest window in both languages, and a real
// Python http.server child found on its port, stopped only through the
// confirmation and opened in the browser through a test URL handler.
#include "support/PagesTestSupport.hpp"

#include "base/Localization.hpp"
#include "running/DevServersPage.hpp"
#include "services/AppLanguage.hpp"
#include "services/RevealInFileManager.hpp"
#include "shell/MainWindow.hpp"
#include "widgets/TableColumns.hpp"

#include <QAction>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTranslator>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

// Notes the URLs the page asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> opened;
  public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

DevServer server(const std::string& id, std::vector<ListeningPort> ports, DevServer::Owner owner,
                 std::optional<std::string> directory = {}, std::optional<ProcessOrigin> origin = {}) {
    DevServer s;
    s.id = id;
    s.pid = 4000 + int32_t(id.size());
    s.serverKind = "Vite";
    s.command = "vite --port 5173";
    s.ports = std::move(ports);
    s.directory = std::move(directory);
    s.projectName = "shop";
    s.owner = std::move(owner);
    s.processIdentities = {ProcessIdentity(s.pid, 1, 0)};
    s.footprint = 200 * MiB;
    s.origin = std::move(origin);
    return s;
}

ProcessOrigin origin(const std::string& session) {
    ProcessOrigin o;
    o.agent = "Claude Code";
    o.directory = "/home/dev/shop";
    o.sessionID = session;
    o.endedAt = start - 600;
    return o;
}

QStringList boxTexts(QWidget& page, const char* name) {
    QStringList out;
    for (QLabel* l : page.findChildren<QLabel*>(name))
        if (l->isVisibleTo(&page)) out << l->text();
    return out;
}

QStringList actionTexts(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    return out;
}

// A port nobody listens on: the one the kernel picks for a bind to port 0.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

} // namespace

class DevServersPageTest : public QObject {
    Q_OBJECT
    UrlCatcher urls_;

  private Q_SLOTS:
    void initTestCase() { QDesktopServices::setUrlHandler("http", &urls_, "open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("http"); }

    void emptyState() {
        {
            // Before the first reading nothing is said to be missing.
            QTemporaryDir home;
            Monitor fresh(shelltest::sources(home.path(), home.path() + "/Tolvane.conf"));
            DevServersPage early(fresh);
            QCOMPARE(early.findChild<QLabel*>("emptyTitle")->text(), "Đang đọc…");
            QVERIFY(early.findChild<QLabel*>("emptyHint")->isHidden());
        }
        Harness h;
        h.make();
        DevServersPage page(*h.monitor);
        page.resize(760, 460);
        page.show();
        QVERIFY(page.findChild<QWidget*>("devServersEmpty")->isVisible());
        QCOMPARE(page.findChild<QLabel*>("emptyTitle")->text(), "Chưa phát hiện dev server nào");
        QVERIFY(!page.table()->isVisible());
        QCOMPARE(boxTexts(page, "statBoxValue"), (QStringList{"0", "0", "0 MB"}));
        QCOMPARE(boxTexts(page, "statBoxSubtitle"),
                 (QStringList{"0 cổng đang mở", "Không có", "Gồm cả tiến trình con"}));
        QVERIFY(!page.findChild<QPushButton*>("stopOrphans")->isVisibleTo(&page));
        QVERIFY(pictures(page, "devservers-empty"));
    }

    // Fixed servers: chips, "+N", the badge, menus and the orphans of one session.
    void fixedServers() {
        Harness h;
        std::vector<ListeningPort> five;
        for (uint16_t p : {3000, 3001, 3002, 3003, 3004}) five.push_back({p, true});
        h.snapshot->devServers = {
            server("dev:a", five, DevServer::Owner::orphaned(), "/home/dev/shop", origin("s1")),
            server("dev:b", {{5173, true}}, DevServer::Owner::orphaned(), "/", origin("s1")),
            server("dev:c", {{8000, true}, {8001, false}}, DevServer::Owner::orphaned(), {}, origin("s2")),
            server("dev:d", {}, DevServer::Owner::app("Terminal")),
        };
        h.make();
        DevServersPage page(*h.monitor);
        page.resize(900, 460);
        page.show();
        QTableWidget* table = page.table();
        QCOMPARE(table->rowCount(), 4);
        auto chips = [&](int row) {
            QStringList out;
            // The chips the cell's width holds; the others wait hidden behind "+N".
            for (QToolButton* chip : table->cellWidget(row, 2)->findChildren<QToolButton*>("portChip"))
                if (chip->isVisibleTo(table)) out << chip->text();
            return out;
        };
        auto texts = [&](int row) {
            QStringList out;
            for (QLabel* l : table->cellWidget(row, 2)->findChildren<QLabel*>()) out << l->text();
            return out;
        };
        // Five ports: the first ones whole, in order, and "+N" for the rest,
        // every port named in its tooltip.
        const QStringList shown = chips(0);
        QVERIFY(!shown.isEmpty() && shown.size() < 5);
        QCOMPARE(shown, (QStringList{":3000", ":3001", ":3002", ":3003", ":3004"}.mid(0, int(shown.size()))));
        QVERIFY(texts(0).contains("+" + QString::number(5 - shown.size())));
        auto* more = table->cellWidget(0, 2)->findChild<QLabel*>("portMore");
        QVERIFY(more && more->toolTip().contains(":3000") && more->toolTip().contains(":3004"));
        QVERIFY(!texts(0).contains("mạng"));
        QVERIFY(texts(2).contains("mạng")); // one of two ports is exposed
        QCOMPARE(chips(3), QStringList());
        QCOMPARE(texts(3), QStringList{"-"});
        QCOMPARE(boxTexts(page, "statBoxValue"), (QStringList{"4", "3", "800 MB"}));
        QCOMPARE(boxTexts(page, "statBoxSubtitle")[0], "8 cổng đang mở");

        // Five ports in the menu; a folder to reveal; both orphans of session s1 offered together.
        QMenu* menu = page.menuFor({"dev:a"});
        const QStringList items = actionTexts(menu);
        QCOMPARE(items.filter("Mở localhost:").size(), 5);
        QVERIFY(menu->findChild<QAction*>("revealFolder"));
        // Nothing here opens folders (no file manager, no URL handler): the page says so.
        auto* revealError = page.findChild<QLabel*>("revealError");
        QVERIFY(!revealError->isVisibleTo(&page));
        menu->findChild<QAction*>("revealFolder")->trigger();
        QTRY_VERIFY(revealError->isVisibleTo(&page));
        QCOMPARE(revealError->text(), RevealInFileManager::failureText());
        QAction* session = menu->findChild<QAction*>("stopSession");
        QVERIFY(session);
        QCOMPARE(session->text(), "Dừng 2 mồ côi của Claude Code (shop)…");
        QCOMPARE(items.last(), "Dừng Vite…");
        session->trigger();
        QVERIFY(h.monitor->pendingConfirmation());
        QCOMPARE(h.monitor->pendingConfirmation()->size(), size_t(1));
        h.monitor->setPendingConfirmation(std::nullopt);

        // Directory "/": nothing to reveal. The only orphan of s2: no session item.
        QVERIFY(!page.menuFor({"dev:b"})->findChild<QAction*>("revealFolder"));
        QVERIFY(!page.menuFor({"dev:c"})->findChild<QAction*>("stopSession"));
        QVERIFY(!page.menuFor({"dev:c"})->findChild<QAction*>("revealFolder"));
        QCOMPARE(actionTexts(page.menuFor({"dev:d"})), QStringList{"Dừng Vite…"});

        // Several rows: one item stopping each; none left: disabled.
        QAction* several = page.menuFor({"dev:a", "dev:d", "gone"})->findChild<QAction*>("stopTargets");
        QCOMPARE(several->text(), "Dừng 2 mục…");
        several->trigger();
        QCOMPARE(h.monitor->pendingConfirmation()->size(), size_t(2));
        QCOMPARE(h.monitor->pendingConfirmation()->at(1).id, "dev:d");
        h.monitor->setPendingConfirmation(std::nullopt);
        QVERIFY(!page.menuFor({"gone"})->findChild<QAction*>("stopTargets")->isEnabled());

        // All orphans: s1's two joined, s2's alone.
        auto* orphans = page.findChild<QPushButton*>("stopOrphans");
        QVERIFY(orphans->isVisibleTo(&page));
        QCOMPARE(orphans->text(), "Dừng 3 mồ côi…");
        orphans->click();
        QCOMPARE(h.monitor->pendingConfirmation()->size(), size_t(2));
        h.monitor->setPendingConfirmation(std::nullopt);

        // The chip opens the address of its port.
        urls_.opened.clear();
        table->cellWidget(1, 2)->findChild<QToolButton*>("portChip")->click();
        QCOMPARE(urls_.opened, QList<QUrl>{QUrl("http://localhost:5173")});
    }

    // Columns as wide as their texts: a command too long for the row is cut
    // with its whole text as the tooltip, the project column is the widest,
    // headers, kinds and amounts stay whole; with room, nothing is cut.
    void longTextsGiveWayFirst() {
        Harness h;
        DevServer python = server("dev:py", {{8000, true}}, DevServer::Owner::app("Terminal"));
        python.serverKind = "Python http.server";
        python.command = "python3 -m http.server 8000 --bind 127.0.0.1 --directory /home/dev/projects/site/public";
        h.snapshot->devServers = {python, server("dev:vite", {{5173, true}}, DevServer::Owner::app("Terminal"))};
        h.make();
        DevServersPage page(*h.monitor);
        page.resize(760, 460);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableWidget* table = page.table();
        QCOMPARE(table->rowCount(), 2);
        auto command = [&](int row) { return table->cellWidget(row, 0)->findChild<QLabel*>("serverCommand"); };
        QTRY_VERIFY(command(0)->text().endsWith(QChar(0x2026)));
        QCOMPARE(command(0)->toolTip(), QString::fromStdString(python.command));
        QVERIFY(command(0)->fontMetrics().horizontalAdvance(command(0)->text()) <= command(0)->contentsRect().width());
        QVERIFY(command(0)->geometry().right() < table->columnWidth(0));
        QCOMPARE(command(1)->text(), "vite --port 5173");
        QVERIFY(command(1)->toolTip().isEmpty());
        QHeaderView* header = table->horizontalHeader();
        for (int c = 1; c < table->columnCount(); ++c) {
            QVERIFY2(table->columnWidth(0) >= table->columnWidth(c), qPrintable(QString::number(c)));
            QVERIFY2(table->columnWidth(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
        }
        auto* columns = page.findChild<TableColumns*>();
        QVERIFY(columns);
        for (int c : {1, 4}) QVERIFY(!columns->elided(table->model()->index(0, c)));
        QCOMPARE(header->length(), table->viewport()->width());

        page.resize(1500, 460);
        QTRY_COMPARE(command(0)->text(), QString::fromStdString(python.command));
        QVERIFY(command(0)->toolTip().isEmpty());
        for (int r = 0; r < 2; ++r)
            for (int c = 1; c < table->columnCount(); ++c) QVERIFY(!columns->elided(table->model()->index(r, c)));
    }

    // A server open to the network: its badge follows the chips while the
    // row has room for both, else goes under them, and the row still fits:
    // no horizontal scrolling, the stop button whole.
    void networkBadgeFitsANarrowRow() {
        Harness h;
        DevServer vite = server("dev:vite", {{5173, false}, {5174, false}, {24678, true}},
                                DevServer::Owner::agent("Claude Code", "/home/dev/storefront"));
        vite.projectName = "checkout-redesign-preview-2025";
        vite.command = "node node_modules/.bin/vite --host 0.0.0.0 --port 5173 --strictPort";
        h.snapshot->devServers = {vite};
        h.make();
        DevServersPage page(*h.monitor);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTableWidget* table = page.table();
        QWidget* cell = table->cellWidget(0, 2);
        auto* badge = cell->findChild<QLabel*>("networkBadge");
        QVERIFY(badge);
        const auto chips = [&] {
            QList<QToolButton*> out;
            for (QToolButton* chip : cell->findChildren<QToolButton*>("portChip"))
                if (chip->isVisibleTo(cell)) out << chip;
            return out;
        };
        for (int width : {1500, 520}) { // 520: the page in the smallest window
            page.resize(width, 400);
            QTRY_COMPARE(table->horizontalHeader()->length(), table->viewport()->width());
            QCoreApplication::processEvents();
            const QString at = QString::number(width);
            QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
            auto* stop = table->cellWidget(0, 6)->findChild<QPushButton*>("stopServer");
            const QRect inView(stop->mapTo(table->viewport(), QPoint(0, 0)), stop->size());
            QVERIFY2(table->viewport()->rect().contains(inView), qPrintable(at));
            QVERIFY2(stop->width() >= stop->sizeHint().width(), qPrintable(at));
            // Every part whole and inside its cell.
            QVERIFY2(!chips().isEmpty(), qPrintable(at));
            for (QToolButton* part : chips()) {
                QVERIFY2(cell->rect().contains(part->geometry()), qPrintable(at));
                QCOMPARE(part->width(), part->sizeHint().width());
            }
            QVERIFY2(cell->rect().contains(badge->geometry()), qPrintable(at));
            const QRect last = chips().last()->geometry();
            if (width == 1500) {
                QCOMPARE(chips().size(), 3);
                QVERIFY(badge->geometry().left() > last.right());
                QVERIFY(badge->geometry().top() < last.bottom() && badge->geometry().bottom() > last.top());
            } else {
                QVERIFY(badge->geometry().top() > last.bottom());
            }
        }
        QVERIFY(pictures(page, "devservers-network-narrow"));
    }

    // More servers than the smallest window shows, one on five ports, in
    // both languages: the table scrolls down only, every stop button is whole
    // and clear of the scroll bar, and the projects keep a readable part of
    // their names.
    void manyServersInTheSmallestWindow() {
        Harness h;
        std::vector<ListeningPort> five;
        for (uint16_t p : {3000, 3001, 3002, 3003, 24678}) five.push_back({p, p == 24678});
        const char* projects[] = {"storefront-customer-portal",
                                  "checkout-redesign-preview-2025",
                                  "documentation-site-preview",
                                  "internal-billing-reconciliation",
                                  "shop",
                                  "design-system-storybook",
                                  "admin-dashboard",
                                  "mobile-api-gateway"};
        for (int i = 0; i < 8; ++i) {
            DevServer s = server("dev:" + std::to_string(i), i == 0 ? five : std::vector<ListeningPort>{{5173, true}},
                                 i % 3 == 0   ? DevServer::Owner::agent("Claude Code", "/home/dev/storefront")
                                 : i % 3 == 1 ? DevServer::Owner::orphaned()
                                              : DevServer::Owner::app("Terminal"),
                                 "/home/dev/" + std::string(projects[i]),
                                 i % 3 == 1 ? std::optional(origin("s1")) : std::nullopt);
            s.pid = 5000 + i;
            s.projectName = projects[i];
            s.command = "node node_modules/.bin/vite --host 0.0.0.0 --port 5173 --strictPort";
            h.snapshot->devServers.push_back(s);
        }
        h.make();
        auto restore = qScopeGuard([] {
            // Installing Vietnamese leaves the English translator in place.
            for (auto* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
                QCoreApplication::removeTranslator(translator);
                delete translator;
            }
            AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese);
        });
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            MainWindow window(*h.monitor);
            h.monitor->setPage(Page::devServers);
            window.present();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            for (QSize size : {QSize(720, 480), QSize(980, 680)}) {
                window.resize(size);
                const QString tag = QString("%1-%2x%3")
                                        .arg(language == Language::english ? "en" : "vi")
                                        .arg(size.width())
                                        .arg(size.height());
                auto* page = qobject_cast<DevServersPage*>(window.page());
                QVERIFY(page);
                QTableWidget* table = page->table();
                QTRY_COMPARE(table->rowCount(), 8);
                if (size.height() == 480) QTRY_VERIFY(table->verticalScrollBar()->isVisible());
                QTRY_COMPARE(table->horizontalHeader()->length(), table->viewport()->width());
                QCoreApplication::processEvents();
                QVERIFY(window.grab().save(QString(TOLVANE_BINARY_DIR) + "/screens/devservers-many-" + tag + ".png"));
                QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
                for (int r = 0; r < table->rowCount(); ++r) {
                    const QString at = tag + " row " + QString::number(r);
                    auto* stop = table->cellWidget(r, 6)->findChild<QPushButton*>("stopServer");
                    const int right = stop->mapTo(table->viewport(), QPoint(stop->width(), 0)).x();
                    QVERIFY2(right <= table->viewport()->width(), qPrintable(at));
                    QVERIFY2(stop->width() >= stop->sizeHint().width(), qPrintable(at));
                    // A cut name keeps at least "storefront…" of itself.
                    auto* project = table->cellWidget(r, 0)->findChild<ElidedLabel*>("serverProject");
                    const QString whole = project->wholeText();
                    const int readable = std::min<int>(int(whole.size()), 10);
                    QVERIFY2(project->text() == whole || project->text().size() > readable,
                             qPrintable(at + ": " + project->text()));
                }
            }
        }
    }

    // A real Python http.server on a free port.
    void liveServer() {
        const int port = freePort();
        QVERIFY(port > 0);
        QTemporaryDir site;
        QProcess python;
        python.setWorkingDirectory(site.path());
        python.start("python3", {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
        QVERIFY(python.waitForStarted());
        auto stop = qScopeGuard([&] {
            python.kill();
            python.waitForFinished();
        });

        Harness h;
        h.make(false, [](Monitor::Sources& s) { s.analyse = Monitor::Sources::live().analyse; });
        DevServersPage page(*h.monitor);
        page.resize(900, 420);
        page.show();
        // The listening socket shows up a moment after the start: sample until the server is there.
        auto found = [&]() -> std::optional<DevServer> {
            for (const DevServer& s : h.monitor->processes().devServers)
                for (const ListeningPort& p : s.ports)
                    if (p.number == port) return s;
            return std::nullopt;
        };
        // Python takes a moment before it listens: sample until the port shows.
        QDeadlineTimer deadline(60000);
        while (!found() && !deadline.hasExpired()) {
            QSignalSpy spy(h.monitor.get(), &Monitor::processesChanged);
            h.monitor->sampleProcesses();
            QVERIFY(spy.wait(60000));
        }
        QVERIFY(found());
        const DevServer s = *found();
        QVERIFY(QString::fromStdString(s.serverKind).startsWith("Python"));

        int row = -1;
        for (int r = 0; r < page.table()->rowCount(); ++r)
            for (QToolButton* chip : page.table()->cellWidget(r, 2)->findChildren<QToolButton*>("portChip"))
                if (chip->text() == ":" + QString::number(port)) row = r;
        QVERIFY(row >= 0);
        QVERIFY(pictures(page, "devservers-server"));

        auto* stopButton = page.table()->cellWidget(row, 6)->findChild<QPushButton*>("stopServer");
        QCOMPARE(stopButton->text(), "Dừng…");
        stopButton->click();
        QVERIFY(h.monitor->pendingConfirmation());
        QCOMPARE(h.monitor->pendingConfirmation()->size(), size_t(1));
        QCOMPARE(h.monitor->pendingConfirmation()->front().id, s.id);
        // Only asked: the server still runs.
        QCOMPARE(python.state(), QProcess::Running);
        QVERIFY(h.quits->empty());
        h.monitor->setPendingConfirmation(std::nullopt);

        urls_.opened.clear();
        page.table()->cellWidget(row, 2)->findChild<QToolButton*>("portChip")->click();
        QCOMPARE(urls_.opened, QList<QUrl>{QUrl("http://localhost:" + QString::number(port))});
        QAction* open = page.menuFor({s.id})->actions().front();
        QCOMPARE(open->text(), QString("Mở localhost:%1 trong trình duyệt").arg(port));
        open->trigger();
        QCOMPARE(urls_.opened.size(), 2);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(DevServersPageTest)
#include "DevServersPageTest.moc"

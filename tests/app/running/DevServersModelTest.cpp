// The development-servers page's rules without widgets: the stat boxes'
// figures, the owner and status cells, the readable start of a project name,
// and the servers a menu or a session's stop concerns.
#include "running/DevServersModel.hpp"

#include "ByteSizes.hpp"

#include <QtTest>

using namespace tolvane;
using namespace tolvane::DevServersModel;

namespace {

using test::MiB;
// A fixed moment shared by the origins built here and by ownerTip(), so a text that depends on
// elapsed time comes out the same on each run; origins end at now - 120 = 9'880.
constexpr TimePoint now = 10'000;

// Builds a server with just the fields these tests read. Ports are numbered upwards from 5173, so
// ports = 3 gives 5173, 5174 and 5175, and 0 leaves the list empty.
DevServer server(const std::string& id, uint64_t footprint, size_t ports, DevServer::Owner owner,
                 std::optional<std::string> session = std::nullopt) {
    DevServer s;
    s.id = id;
    s.serverKind = "Vite";
    s.footprint = footprint;
    for (size_t i = 0; i < ports; ++i) s.ports.push_back({uint16_t(5173 + i), true});
    s.owner = std::move(owner);
    // The origin depends on the session alone, not on the owner: without a session, even an
    // orphaned server gets no origin, which is the "nothing known" case below.
    if (session) s.origin = ProcessOrigin{"Claude Code", "/home/u/" + *session, *session, now - 120};
    return s;
}

DevServer orphan(const std::string& id, std::optional<std::string> session, uint64_t footprint = 100 * MiB) {
    return server(id, footprint, 1, DevServer::Owner::orphaned(), std::move(session));
}

// Reduces a list to its ids in the same order, so one comparison checks both which servers were
// picked and how they are ordered.
std::vector<std::string> ids(const std::vector<DevServer>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}

} // namespace

// QTest::addColumn and QFETCH carry row values through Qt's meta-type system, which these
// declarations serve. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(DevServer)
Q_DECLARE_METATYPE(std::vector<DevServer>)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(Totals)
Q_DECLARE_METATYPE(DerivedReadings::StatusColour)

class DevServersModelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls a slot named with the _data suffix first, then runs the slot of the same name
    // once for each row; the column names must match the QFETCH variables.
    void totals_data() {
        QTest::addColumn<std::vector<DevServer>>("servers");
        QTest::addColumn<Totals>("expected");
        const auto app = DevServer::Owner::app("Terminal");
        QTest::newRow("none") << std::vector<DevServer>{} << Totals{};
        QTest::newRow("one without ports")
            << std::vector<DevServer>{server("a", 50 * MiB, 0, app)} << Totals{1, 0, 50 * MiB, 0, 0};
        // Ports are 3 + 1 + 1 + 1 = 6 and the footprint is 50 + 200 + 10 + 30 = 290 MiB. The
        // orphans are b and d, 200 + 30 = 230 MiB: d counts although it has no session, while the
        // background service c does not.
        QTest::newRow("orphans beside owned ones")
            << std::vector<DevServer>{server("a", 50 * MiB, 3, app), orphan("b", "s1", 200 * MiB),
                                      server("c", 10 * MiB, 1, DevServer::Owner::backgroundService()),
                                      orphan("d", std::nullopt, 30 * MiB)}
            << Totals{4, 6, 290 * MiB, 2, 230 * MiB};
    }
    void totals() {
        QFETCH(std::vector<DevServer>, servers);
        QFETCH(Totals, expected);
        const Totals t = DevServersModel::totals(servers);
        // Compared figure by figure, so that a failure names the one that is off.
        QCOMPARE(t.servers, expected.servers);
        QCOMPARE(t.ports, expected.ports);
        QCOMPARE(t.footprint, expected.footprint);
        QCOMPARE(t.orphans, expected.orphans);
        QCOMPARE(t.orphanFootprint, expected.orphanFootprint);
    }

    void owner_data() {
        QTest::addColumn<DevServer>("s");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("tipIsNote");
        QTest::newRow("app") << server("a", MiB, 1, DevServer::Owner::app("Terminal")) << "primaryText" << false;
        QTest::newRow("agent") << server("a", MiB, 1, DevServer::Owner::agent("Codex", "/home/u/shop")) << "primaryText"
                               << false;
        QTest::newRow("background") << server("a", MiB, 1, DevServer::Owner::backgroundService()) << "primaryText"
                                    << false;
        QTest::newRow("orphan of a session") << orphan("a", "s1") << "orange" << true;
        // Still orange like other orphans, but with no origin to tell about, the tip falls back to
        // the owner description.
        QTest::newRow("orphan of nothing known") << orphan("a", std::nullopt) << "orange" << false;
    }
    void owner() {
        QFETCH(DevServer, s);
        QFETCH(QString, colour);
        QFETCH(bool, tipIsNote);
        const Cell cell = DevServersModel::owner(s);
        QCOMPARE(cell.text, QString::fromStdString(s.ownerDescription()));
        QCOMPARE(QString::fromStdString(cell.colour), colour);
        const QString tip = ownerTip(s, now);
        // The origin is dereferenced only when tipIsNote is true, so a row that sets the flag must
        // use a server built with a session.
        QCOMPARE(tip, QString::fromStdString(tipIsNote ? s.origin->orphanNote(now) : s.ownerDescription()));
        // The comparison above would also hold if both texts were empty; this rules that out.
        QVERIFY(!tip.isEmpty());
    }

    void status_data() {
        QTest::addColumn<DerivedReadings::StatusColour>("colour");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shownColour");
        using C = DerivedReadings::StatusColour;
        QTest::newRow("active") << C::green << "Đang dùng"
                                << "Đang dùng"
                                << "green";
        QTest::newRow("idle") << C::orange << "Không dùng 45 phút"
                              << "Không dùng 45 phút"
                              << "orange";
        // The colour decides here, not the text: a secondary status is replaced by a dash even
        // though its text is not empty.
        QTest::newRow("nothing to say") << C::secondary << "Cần theo dõi 30 phút"
                                        << "-"
                                        << "tertiaryText";
    }
    void status() {
        QFETCH(DerivedReadings::StatusColour, colour);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, shownColour);
        const Cell cell = DevServersModel::status({text, colour});
        QCOMPARE(cell.text, shown);
        QCOMPARE(QString::fromStdString(cell.colour), shownColour);
    }

    void start_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("short") << "shop"
                               << "shop";
        // Ten letters are the limit and stay uncut; the next row has eleven and becomes the first
        // ten plus an ellipsis.
        QTest::newRow("exactly the readable start") << "0123456789"
                                                    << "0123456789";
        QTest::newRow("one letter more") << "0123456789a" << QString("0123456789") + QChar(0x2026);
        // The limit counts characters, not UTF-8 bytes: "Dự án thươ" is ten with its two spaces,
        // though it takes more bytes.
        QTest::newRow("diacritics") << "Dự án thương mại" << QString("Dự án thươ") + QChar(0x2026);
    }
    void start() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(DevServersModel::start(name), expected);
    }

    void targets_data() {
        QTest::addColumn<std::vector<DevServer>>("servers");
        QTest::addColumn<int>("target");
        QTest::addColumn<std::vector<std::string>>("session");
        const auto app = DevServer::Owner::app("Terminal");
        // The target column indexes this list: a and d share session s1, c is alone in s2, b has
        // an owner, and e is an orphan without a session.
        const std::vector<DevServer> mixed{orphan("a", "s1"), server("b", MiB, 1, app), orphan("c", "s2"),
                                           orphan("d", "s1"), orphan("e", std::nullopt)};
        // Index 3 is d, yet a comes first: the result includes the target itself and follows the
        // list's order.
        QTest::newRow("orphans of one session, in order") << mixed << 3 << std::vector<std::string>{"a", "d"};
        QTest::newRow("alone in its session") << mixed << 2 << std::vector<std::string>{"c"};
        QTest::newRow("not an orphan") << mixed << 1 << std::vector<std::string>{};
        // A missing session does not count as a session of its own, so e does not even select
        // itself.
        QTest::newRow("an orphan of nothing known") << mixed << 4 << std::vector<std::string>{};
    }
    void targets() {
        QFETCH(std::vector<DevServer>, servers);
        QFETCH(int, target);
        QFETCH(std::vector<std::string>, session);
        QCOMPARE(ids(sessionOrphans(servers, servers[size_t(target)])), session);
    }

    void chosenKeepsTheTableOrder() {
        const auto app = DevServer::Owner::app("Terminal");
        const std::vector<DevServer> servers{server("a", MiB, 1, app), server("b", MiB, 1, app),
                                             server("c", MiB, 1, app)};
        // The ids are asked for as c, a, but come back in the order of the servers; "gone" matches
        // no server and is skipped without an error.
        QCOMPARE(ids(chosen(servers, {"c", "a", "gone"})), (std::vector<std::string>{"a", "c"}));
        QVERIFY(chosen(servers, {}).empty());
        QVERIFY(chosen({}, {"a"}).empty());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(DevServersModelTest)
#include "DevServersModelTest.moc"

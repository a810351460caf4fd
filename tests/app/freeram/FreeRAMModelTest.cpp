// The free-RAM page's rules without widgets: which candidate is suggested at
// each boundary, where each one is listed, the totals, the first selection,
// preselection requests, what leaves the selection as readings, keeps and
// quits come in, the list handed to the confirmation, the order the lists
// keep while held, and what tells apart candidates of the same name.
#include "freeram/FreeRAMModel.hpp"
#include "ByteSizes.hpp"

#include <QtTest>

using namespace tolvane;
using namespace tolvane::FreeRAMModel;

namespace {

using test::MiB;
constexpr TimePoint now = 10'000;
constexpr double idle = 1800;

QuitCandidate make(const std::string& id, uint64_t footprint, double cpu = 0, TimePoint lastActive = now - idle) {
    QuitCandidate c;
    c.id = id;
    c.name = id;
    c.footprint = footprint;
    c.cpu = cpu;
    c.lastActive = lastActive;
    return c;
}

QuitCandidate blocked(QuitCandidate c) {
    c.blockedReason = "Không thể thoát";
    return c;
}

// A candidate that stops the processes with these pids.
QuitCandidate running(const std::string& id, const std::vector<int32_t>& pids) {
    auto c = make(id, 300 * MiB, 50, now);
    std::vector<ProcessIdentity> identities;
    for (auto pid : pids) identities.emplace_back(pid, 1000 + pid, 0);
    c.quitMethod = QuitCandidate::QuitMethod::processes(identities);
    return c;
}

std::vector<std::string> ids(const std::vector<QuitCandidate>& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c.id);
    return out;
}

// Each list's ids, a gone row marked with a trailing "†", a leaving one with "→".
std::vector<std::vector<std::string>> rows(const Shown& shown) {
    std::vector<std::vector<std::string>> out;
    for (const auto* list : {&shown.suggested, &shown.other, &shown.kept}) {
        out.emplace_back();
        for (const auto& row : *list)
            out.back().push_back(row.candidate.id + (row.gone ? "†" : "") + (row.leaving ? "→" : ""));
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<QuitCandidate>)
Q_DECLARE_METATYPE(Ids)
Q_DECLARE_METATYPE(std::vector<Ids>)

class FreeRAMModelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void suggestionBoundaries_data() {
        QTest::addColumn<double>("cpu");
        QTest::addColumn<qint64>("idleFor");
        QTest::addColumn<quint64>("footprint");
        QTest::addColumn<bool>("frontmost");
        QTest::addColumn<bool>("isBlocked");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("suggested");
        QTest::newRow("all at the limit")
            << 1.9 << qint64(idle) << quint64(200 * MiB) << false << false << false << true;
        QTest::newRow("cpu 2.0") << 2.0 << qint64(idle) << quint64(200 * MiB) << false << false << false << false;
        QTest::newRow("one byte under") << 1.9 << qint64(idle) << quint64(200 * MiB - 1) << false << false << false
                                        << false;
        QTest::newRow("a second too recent")
            << 0.0 << qint64(idle - 1) << quint64(1024 * MiB) << false << false << false << false;
        QTest::newRow("frontmost") << 0.0 << qint64(idle) << quint64(1024 * MiB) << true << false << false << false;
        QTest::newRow("blocked") << 0.0 << qint64(idle) << quint64(1024 * MiB) << false << true << false << false;
        QTest::newRow("kept") << 0.0 << qint64(idle) << quint64(1024 * MiB) << false << false << true << false;
    }
    void suggestionBoundaries() {
        QFETCH(double, cpu);
        QFETCH(qint64, idleFor);
        QFETCH(quint64, footprint);
        QFETCH(bool, frontmost);
        QFETCH(bool, isBlocked);
        QFETCH(bool, kept);
        QFETCH(bool, suggested);
        auto c = make("a", footprint, cpu, now - TimePoint(idleFor));
        c.isFrontmost = frontmost;
        if (isBlocked) c = blocked(c);
        const Ids keptIds = kept ? Ids{"a"} : Ids{};
        QCOMPARE(isSuggested(c, keptIds, idle, now), suggested);
        const auto l = lists({c}, keptIds, {}, idle, now);
        QCOMPARE(l.suggested.size(), size_t(suggested ? 1 : 0));
        // Whatever is not suggested is still listed somewhere (all are ≥ 50 MiB).
        QCOMPARE(l.suggested.size() + l.other.size() + l.kept.size(), size_t(1));
        QCOMPARE(l.kept.size(), size_t(kept ? 1 : 0));
    }

    void listsKeepOrderAndTotalsSkipBlockedAndKept() {
        const std::vector<QuitCandidate> all{
            make("big", 900 * MiB),          blocked(make("locked", 60 * MiB)), make("busy", 300 * MiB, 50),
            make("small", 50 * MiB - 1, 50), make("keep", 400 * MiB),           make("tiny", MiB, 50),
        };
        const Ids kept{"keep"};
        auto l = lists(all, kept, {}, idle, now);
        QCOMPARE(ids(l.suggested), (std::vector<std::string>{"big"}));
        QCOMPARE(ids(l.other), (std::vector<std::string>{"locked", "busy"}));
        QCOMPARE(ids(l.kept), (std::vector<std::string>{"keep"}));
        // A ticked candidate under 50 MiB stays visible in the other list.
        l = lists(all, kept, {"small"}, idle, now);
        QCOMPARE(ids(l.other), (std::vector<std::string>{"locked", "busy", "small"}));
        // The header's figure is the sum of the listed ones: blocked and kept do not count, nor
        // small ones until a tick lists them.
        QCOMPARE(listedTotal(lists(all, kept, {}, idle, now)), 900 * MiB + 300 * MiB);
        QCOMPARE(listedTotal(l), 900 * MiB + 300 * MiB + 50 * MiB - 1);
        QVERIFY(anythingToClose(l));
        // Only a blocked one listed: nothing to tick.
        QVERIFY(!anythingToClose(lists({blocked(make("locked", 60 * MiB)), make("tiny", MiB)}, {}, {}, idle, now)));
        QCOMPARE(listedTotal(lists({blocked(make("locked", 60 * MiB)), make("tiny", MiB)}, {}, {}, idle, now)),
                 uint64_t(0));
        // A blocked or kept id in the selection counts in the selected total…
        QCOMPARE(selectedTotal(all, {"locked", "keep", "gone"}), 460 * MiB);
        // …but only the unblocked ones reach the confirmation, kept included.
        QCOMPARE(ids(confirmList(all, {"tiny", "locked", "keep", "big"})),
                 (std::vector<std::string>{"big", "keep", "tiny"}));
        QCOMPARE(largest(all), 900 * MiB);
        QCOMPARE(largest({}), uint64_t(1));
        QCOMPARE(largest({make("zero", 0)}), uint64_t(1));
    }

    void selectionOverThePagesLife() {
        std::vector<QuitCandidate> all{make("a", 300 * MiB), make("b", 300 * MiB), make("c", 300 * MiB),
                                       make("d", 100 * MiB, 40)};
        Selection s;
        QVERIFY(!s.appear(std::nullopt, all, {}, idle, now));
        QCOMPARE(s.ids, (Ids{"a", "b", "c"}));
        s.ids.clear();
        s.appear(std::nullopt, all, {}, idle, now); // a later appearance keeps the user's choice
        QVERIFY(s.ids.empty());

        // Nothing suggested at first: marked preselected, later suggestions are not ticked.
        Selection none;
        none.appear(std::nullopt, {make("d", 100 * MiB, 40)}, {}, idle, now);
        QVERIFY(none.preselected && none.ids.empty());
        none.appear(std::nullopt, all, {}, idle, now);
        QVERIFY(none.ids.empty());

        // A request replaces the selection; blocked, kept and unknown ids drop out.
        all[1] = blocked(all[1]);
        Selection r;
        r.ids = {"d"};
        QVERIFY(r.appear(Ids{"a", "b", "c", "zz"}, all, {"c"}, idle, now));
        QCOMPARE(r.ids, (Ids{"a"}));
        QVERIFY(r.preselected);
        r.apply({"d"}, all, {});
        QCOMPARE(r.ids, (Ids{"d"}));
    }

    // A selection of {a, b}, made after a first reading in which a runs as
    // pid 100 and b as pid 200, followed through a quit's report (`ended`),
    // the ticks the user then makes, and the later events: a reading with
    // `candidates` and `kept` and the quits' states of each entry of `then`.
    void whatLeavesTheSelection_data() {
        QTest::addColumn<std::vector<QuitCandidate>>("candidates");
        QTest::addColumn<Ids>("kept");
        QTest::addColumn<Ids>("ended");
        QTest::addColumn<Ids>("retick");
        QTest::addColumn<std::vector<Ids>>("then");
        QTest::addColumn<Ids>("selected");
        const std::vector<QuitCandidate> same{running("a", {100}), running("b", {200})};
        const std::vector<Ids> quiet{Ids{}};
        QTest::newRow("nothing happens") << same << Ids{} << Ids{} << Ids{} << quiet << Ids{"a", "b"};
        QTest::newRow("a's process ended: gone at the next reading")
            << std::vector<QuitCandidate>{running("b", {200})} << Ids{} << Ids{} << Ids{} << quiet << Ids{"b"};
        QTest::newRow("a restarted under the same id")
            << std::vector<QuitCandidate>{running("a", {101}), running("b", {200})} << Ids{} << Ids{} << Ids{} << quiet
            << Ids{"b"};
        QTest::newRow("one of a's processes ended, another runs on")
            << std::vector<QuitCandidate>{running("a", {300, 100}), running("b", {200})} << Ids{} << Ids{} << Ids{}
            << quiet << Ids{"a", "b"};
        QTest::newRow("a kept") << same << Ids{"a"} << Ids{} << Ids{} << quiet << Ids{"b"};
        QTest::newRow("a's quit reports, still listed")
            << same << Ids{} << Ids{"a"} << Ids{} << std::vector<Ids>{} << Ids{"b"};
        QTest::newRow("a ticked again after its quit reported")
            << same << Ids{} << Ids{"a"} << Ids{"a"} << std::vector<Ids>{Ids{"a"}} << Ids{"a", "b"};
        QTest::newRow("a ticked again and quit a second time")
            << same << Ids{} << Ids{"a"} << Ids{"a"} << std::vector<Ids>{Ids{}, Ids{"a"}} << Ids{"b"};
    }
    void whatLeavesTheSelection() {
        QFETCH(std::vector<QuitCandidate>, candidates);
        QFETCH(Ids, kept);
        QFETCH(Ids, ended);
        QFETCH(Ids, retick);
        QFETCH(std::vector<Ids>, then);
        QFETCH(Ids, selected);
        const std::vector<QuitCandidate> first{running("a", {100}), running("b", {200})};
        Selection s;
        s.follow(first, {}, {});
        s.ids = {"a", "b"};
        s.follow(first, {}, ended);
        for (const auto& id : retick) s.toggle(id, true);
        for (const auto& states : then) s.follow(candidates, kept, states);
        QCOMPARE(s.ids, selected);
    }

    // Two same-named candidates trading sizes, one ending, one kept, one
    // unkept, one new, one growing into the suggestions: held, only the new
    // ones move; the kept and the unkept one stay where they were, leaving.
    void heldListsKeepTheirRowsInPlace() {
        const auto active = [](const std::string& id, uint64_t footprint) { return make(id, footprint, 50, now); };
        const std::vector<QuitCandidate> first{make("idle", 900 * MiB),      active("py-a", 260 * MiB),
                                               active("py-b", 200 * MiB),    active("soon-gone", 120 * MiB),
                                               active("to-keep", 100 * MiB), make("growing", 150 * MiB),
                                               active("was-kept", 90 * MiB)};
        const Ids firstKept{"was-kept"};
        const auto before = shown(lists(first, firstKept, {}, idle, now), first, firstKept, nullptr);
        QCOMPARE(rows(before), (std::vector<std::vector<std::string>>{
                                   {"idle"}, {"py-a", "py-b", "soon-gone", "to-keep", "growing"}, {"was-kept"}}));

        const std::vector<QuitCandidate> later{make("growing", 950 * MiB),  make("idle", 900 * MiB),
                                               active("py-b", 260 * MiB),   active("new", 210 * MiB),
                                               active("py-a", 150 * MiB),   active("to-keep", 100 * MiB),
                                               active("was-kept", 90 * MiB)};
        const Ids kept{"to-keep"};
        const auto listsNow = lists(later, kept, {}, idle, now);
        QCOMPARE(rows(shown(listsNow, later, kept, &before)),
                 (std::vector<std::vector<std::string>>{
                     {"idle"}, {"py-a", "py-b", "soon-gone†", "to-keep→", "growing", "new"}, {"was-kept→"}}));
        // The figures are today's, the gone row's its last; the leaving rows count in their new lists.
        const auto held = shown(listsNow, later, kept, &before);
        QCOMPARE(held.other[0].candidate.footprint, 150 * MiB);
        QCOMPARE(held.other[2].candidate.footprint, 120 * MiB);
        QCOMPARE(ids(live(held).other), (std::vector<std::string>{"py-a", "py-b", "growing", "new", "was-kept"}));
        QCOMPARE(ids(live(held).kept), (std::vector<std::string>{"to-keep"}));
        // Kept again while still held: no longer leaving.
        QCOMPARE(
            rows(shown(lists(later, {"to-keep", "was-kept"}, {}, idle, now), later, {"to-keep", "was-kept"}, &held))
                .back(),
            (std::vector<std::string>{"was-kept"}));
        // Let go, the lists are as the candidates are.
        QCOMPARE(rows(shown(listsNow, later, kept, nullptr)),
                 (std::vector<std::vector<std::string>>{
                     {"growing", "idle"}, {"py-b", "new", "py-a", "was-kept"}, {"to-keep"}}));
    }

    void sameNamesAreToldApart() {
        auto a = running("dev:a", {7108});
        auto b = running("dev:b", {7200, 7201, 7202});
        auto other = running("dev:c", {300});
        auto nothingNamed = make("app:x", 100 * MiB);
        auto nothingNamedToo = make("app:y", 100 * MiB);
        a.name = b.name = "Python (webapp)";
        other.name = "node (api)";
        nothingNamed.name = nothingNamedToo.name = "Same";
        const auto found = distinctions({a, b, other, nothingNamed, nothingNamedToo});
        QCOMPARE(found, (std::map<std::string, Distinction>{{"dev:a", {7108, 1}}, {"dev:b", {7200, 3}}}));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(FreeRAMModelTest)
#include "FreeRAMModelTest.moc"

// The notifier's words, its inbox entries, and its desktop notifications as a
// stand-in notification server on a private session bus receives them.
#include "services/Inbox.hpp"
#include "services/Notifier.hpp"

#include "base/Format.hpp"
#include "base/Localization.hpp"
#include "ByteSizes.hpp"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

namespace {

using test::GiB;

SystemSnapshot sample() {
    SystemSnapshot s;
    s.pressure = MemoryPressure::warning;
    s.swap = {8 * GiB, GiB * 7 / 2};    // 3.5 GB in use
    s.disk = {500 * GiB, GiB * 91 / 5}; // 18.2 GB free
    s.load = {10, 12.5, 9};
    s.coreCount = 8;
    return s;
}

std::vector<Suggestion> suggestions(int count) {
    std::vector<Suggestion> result;
    for (int i = 1; i <= count; ++i) {
        Suggestion s;
        s.id = "s" + std::to_string(i);
        s.title = "App " + std::to_string(i);
        result.push_back(s);
    }
    return result;
}

// A private bus with, optionally, the stand-in notification server on it.
struct Bus {
    QProcess daemon;
    QProcess server;
    QString address;
    QString log;
    QByteArray serverOutput;

    ~Bus() {
        for (QProcess* p : {&server, &daemon}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // Each notification the server received, oldest first.
    QList<QJsonObject> notifications() const {
        QFile f(log);
        QList<QJsonObject> result;
        if (!f.open(QIODevice::ReadOnly)) return result;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.isEmpty()) result << QJsonDocument::fromJson(line).object();
        return result;
    }
};

} // namespace

class NotifierTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    TimePoint now_ = 1772373909;

    std::unique_ptr<Inbox> newInbox() {
        QFile::remove(dir_.filePath("thong-bao.json"));
        return std::make_unique<Inbox>(dir_.filePath("thong-bao.json"), [this] { return now_; });
    }

    static bool haveBusDaemon() { return !QStandardPaths::findExecutable("dbus-daemon").isEmpty(); }

    // Starts a bus daemon of its own (parallel tests never share the name),
    // and the stand-in server on it when `withServer`; none on failure.
    std::unique_ptr<Bus> startBus(bool withServer) {
        auto bus = std::make_unique<Bus>();
        bus->daemon.start(QStandardPaths::findExecutable("dbus-daemon"),
                          {"--session", "--print-address=1", "--nofork"});
        QByteArray address;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((address += bus->daemon.readAllStandardOutput()).contains('\n'), 10000); }();
        bus->address = QString::fromUtf8(address.trimmed());
        if (bus->address.isEmpty()) return nullptr;
        if (!withServer) return bus;
        bus->log = dir_.filePath(QString("notifications-%1.jsonl").arg(QDateTime::currentMSecsSinceEpoch()));
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus->address);
        bus->server.setProcessEnvironment(env);
        bus->server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        bus->server.start(QStringLiteral(TOLVANE_TEST_DRIVERS) + "/FakeNotifications", {bus->log});
        Bus* b = bus.get();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT((b->serverOutput += b->server.readAllStandardOutput()).contains("ready"), 10000);
        }();
        if (!bus->serverOutput.contains("ready")) return nullptr;
        return bus;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        Localization::setLanguage(Language::vietnamese);
    }

    void alertTitles_data() {
        QTest::addColumn<Metric>("metric");
        QTest::addColumn<Level>("level");
        QTest::addColumn<QString>("title");
        QTest::addColumn<Page>("page");
        QTest::newRow("pressure critical")
            << Metric::pressure << Level::critical << "Áp lực bộ nhớ: nguy hiểm" << Page::freeRAM;
        QTest::newRow("swap warning") << Metric::swap << Level::warning << "Swap: cảnh báo" << Page::freeRAM;
        QTest::newRow("disk critical") << Metric::disk << Level::critical << "Ổ đĩa: nguy hiểm" << Page::disk;
        QTest::newRow("load ok") << Metric::load << Level::ok << "Tải CPU: cảnh báo" << Page::processes;
        QTest::newRow("sessions warning")
            << Metric::claudeSessions << Level::warning << "Phiên Claude Code: cảnh báo" << Page::agents;
        QTest::newRow("slow critical") << Metric::slowMac << Level::critical << "Máy đang chậm" << Page::freeRAM;
    }
    void alertTitles() {
        QFETCH(Metric, metric);
        QFETCH(Level, level);
        QFETCH(QString, title);
        QFETCH(Page, page);
        QCOMPARE(Notifier::alertTitle(metric, level), title);
        QCOMPARE(Notifier::alertPage(metric), page);
    }

    void messageTexts_data() {
        QTest::addColumn<Metric>("metric");
        QTest::addColumn<int>("suggestionCount");
        QTest::addColumn<bool>("pressureRaised"); // the sample's warning pressure, else normal
        QTest::addColumn<QString>("text");
        QTest::newRow("pressure") << Metric::pressure << 0 << true
                                  << "Áp lực bộ nhớ đang ở mức cảnh báo. Mở app để xem nên tắt gì.";
        QTest::newRow("swap") << Metric::swap << 0 << true
                              << "Swap đang dùng 3,5 GB. Máy có thể chậm khi phải đọc ghi swap nhiều.";
        QTest::newRow("disk") << Metric::disk << 0 << true << "Ổ chỉ còn 18,2 GB trống.";
        QTest::newRow("load") << Metric::load << 0 << true << "Tải CPU 5 phút là 12, máy có 8 nhân.";
        QTest::newRow("sessions") << Metric::claudeSessions << 0 << true
                                  << "Đang mở 12 phiên Claude Code. Kiểm tra và kết thúc phiên đã xong tại nơi bạn "
                                     "mở nó.";
        // Pressure alone can make the machine slow: the notice names it when raised.
        QTest::newRow("slow, no suggestion")
            << Metric::slowMac << 0 << true
            << "Áp lực bộ nhớ ở mức cảnh báo, swap 3,5 GB, tải 12. Bấm để xem nên tắt gì.";
        QTest::newRow("slow, five suggestions")
            << Metric::slowMac << 5 << true
            << "Áp lực bộ nhớ ở mức cảnh báo, swap 3,5 GB, tải 12. Gợi ý: App 1, App 2, App 3. Bấm để xem.";
        QTest::newRow("slow, normal pressure")
            << Metric::slowMac << 0 << false << "Swap 3,5 GB, tải 12. Bấm để xem nên tắt gì.";
    }
    void messageTexts() {
        QFETCH(Metric, metric);
        QFETCH(int, suggestionCount);
        QFETCH(bool, pressureRaised);
        QFETCH(QString, text);
        SystemSnapshot system = sample();
        if (!pressureRaised) system.pressure = MemoryPressure::normal;
        QCOMPARE(Notifier::messageText(metric, system, 12, suggestions(suggestionCount)), text);
    }

    void freezeWarningTexts_data() {
        QTest::addColumn<int>("pressure");
        QTest::addColumn<QString>("suspect"); // as stored
        QTest::addColumn<QString>("text");
        const QString head = "Swap vào ra trung bình 1,5 GB mỗi phút trong 60 giây gần nhất. Áp lực bộ nhớ: ";
        const QString tail = ". Máy có thể chậm; nên lưu việc đang làm và đóng bớt phiên hoặc app.";
        QTest::newRow("critical, suspect")
            << 2 << "Chrome"
            << head + "nguy cấp" + tail + " Tăng RAM nhiều nhất gần đây (chưa chắc là nguyên nhân): Chrome.";
        // A stored group suspect: its name and growth in the display language.
        QTest::newRow("critical, group suspect")
            << 2 << "Hệ thống +18984 MB"
            << head + "nguy cấp" + tail + " Tăng RAM nhiều nhất gần đây (chưa chắc là nguyên nhân): Hệ thống +18,5 GB.";
        QTest::newRow("warning, no suspect") << 1 << "" << head + "cảnh báo" + tail;
        QTest::newRow("normal") << 0 << "" << head + "bình thường" + tail;
    }
    void freezeWarningTexts() {
        QFETCH(int, pressure);
        QFETCH(QString, suspect);
        QFETCH(QString, text);
        QCOMPARE(Notifier::freezeWarningText(1536, 60, pressure, suspect.toStdString()), text);
    }

    void infoIdentifiersFollowTheTitle() {
        QVERIFY(QRegularExpression("^info-[0-9]+$").match(Notifier::infoID("Cấu hình máy")).hasMatch());
        QCOMPARE(Notifier::infoID("Cấu hình máy"), Notifier::infoID(QString("Cấu hình máy")));
        QVERIFY(Notifier::infoID("Cấu hình máy") != Notifier::infoID("Kho agent bị hỏng"));
    }

    void criticalAlertSoundsAndTheNextOneReplacesIt() {
        if (!haveBusDaemon()) QSKIP("dbus-daemon is not on PATH: no private session bus to test on");
        auto bus = startBus(true);
        QVERIFY(bus);
        auto inbox = newInbox();
        Notifier notifier(*inbox);
        notifier.setBusAddress(bus->address);

        // Both before any answer: the second must still replace the first.
        notifier.gui(Metric::disk, Level::critical, sample(), 0, {});
        notifier.gui(Metric::disk, Level::warning, sample(), 0, {});
        QTRY_COMPARE_WITH_TIMEOUT(bus->notifications().size(), 2, 10000);
        const auto sent = bus->notifications();

        const QJsonObject first = sent[0];
        QCOMPARE(first["app_name"].toString(), "Tolvane");
        QCOMPARE(first["replaces_id"].toInteger(), 0);
        QCOMPARE(first["summary"].toString(), "Ổ đĩa: nguy hiểm");
        QCOMPARE(first["body"].toString(), "Ổ chỉ còn 18,2 GB trống.");
        QCOMPARE(first["actions"].toArray(), QJsonArray({"default", "Tolvane"}));
        QCOMPARE(first["expire_timeout"].toInt(), -1);
        const QJsonObject loud = first["hints"].toObject();
        QCOMPARE(loud["urgency"].toInt(), 2);
        QVERIFY(loud["urgency-is-byte"].toBool());
        QCOMPARE(loud["sound-name"].toString(), "dialog-warning");
        QVERIFY(!loud.contains("suppress-sound"));
        QCOMPARE(loud["x-tolvane-id"].toString(), "alert-disk");

        const QJsonObject second = sent[1];
        QCOMPARE(second["replaces_id"].toInteger(), first["id"].toInteger());
        QCOMPARE(second["summary"].toString(), "Ổ đĩa: cảnh báo");
        const QJsonObject quiet = second["hints"].toObject();
        QCOMPARE(quiet["urgency"].toInt(), 1);
        QVERIFY(quiet["suppress-sound"].toBool());
        QVERIFY(!quiet.contains("sound-name"));
        QCOMPARE(quiet["x-tolvane-id"].toString(), "alert-disk");

        // Different titles: both stay in the inbox, newest first.
        QTRY_COMPARE(inbox->entries().size(), size_t(2));
        const InboxEntry& newest = inbox->entries().front();
        QCOMPARE(newest.title, "Ổ đĩa: cảnh báo");
        QCOMPARE(newest.level, 1);
        QCOMPARE(newest.page, "disk");
        QCOMPARE(newest.metric, std::optional<QString>("disk"));
        QVERIFY(!newest.resolvedAt);
    }

    void eachKindOfNewsAndItsInboxEntry() {
        if (!haveBusDaemon()) QSKIP("dbus-daemon is not on PATH: no private session bus to test on");
        auto bus = startBus(true);
        QVERIFY(bus);
        auto inbox = newInbox();
        Notifier notifier(*inbox);
        notifier.setBusAddress(bus->address);

        notifier.info(NoticeText::key("Cấu hình máy"), NoticeText::literal("8 nhân"), false);
        QTRY_COMPARE_WITH_TIMEOUT(bus->notifications().size(), 1, 10000);
        QVERIFY(inbox->entries().empty()); // no bell, no entry
        QCOMPARE(bus->notifications()[0]["hints"].toObject()["x-tolvane-id"].toString(),
                 Notifier::infoID("Cấu hình máy"));

        notifier.incident(NoticeText::literal("Theo dõi bị gián đoạn"), NoticeText::literal("Lúc 13:05"));
        notifier.freezeWarning(1536, 60, 2, "");
        notifier.info(NoticeText::literal("Kho agent bị hỏng"), NoticeText::literal("đã để riêng"), true);
        QTRY_COMPARE_WITH_TIMEOUT(bus->notifications().size(), 4, 10000);
        const auto sent = bus->notifications();
        QCOMPARE(sent[1]["hints"].toObject()["x-tolvane-id"].toString(), "freeze-incident");
        QVERIFY(sent[1]["hints"].toObject()["suppress-sound"].toBool());
        QCOMPARE(sent[2]["hints"].toObject()["x-tolvane-id"].toString(), "freeze-warning");
        QCOMPARE(sent[2]["summary"].toString(), "Swap đang rất nặng");
        QCOMPARE(sent[2]["hints"].toObject()["sound-name"].toString(), "dialog-warning");

        QTRY_COMPARE(inbox->entries().size(), size_t(3)); // entries are made after the caller's work
        const auto& bell = inbox->entries()[0];
        QCOMPARE(bell.page, "settings");
        QCOMPARE(bell.level, 1);
        QVERIFY(!bell.resolvedAt);
        const auto& freeze = inbox->entries()[1];
        QCOMPARE(freeze.level, 2);
        QCOMPARE(freeze.page, "freeRAM");
        QCOMPARE(freeze.metric, std::optional<QString>("slowMac"));
        const auto& incident = inbox->entries()[2];
        QCOMPARE(incident.page, "overview");
        QVERIFY(!incident.metric);
        QCOMPARE(incident.resolvedAt, std::optional(incident.date));
    }

    void clickOnOurNotificationOpensFreeRAM() {
        if (!haveBusDaemon()) QSKIP("dbus-daemon is not on PATH: no private session bus to test on");
        auto bus = startBus(true);
        QVERIFY(bus);
        auto inbox = newInbox();
        Notifier notifier(*inbox);
        notifier.setBusAddress(bus->address);
        QSignalSpy opened(&notifier, &Notifier::openFreeRAM);
        notifier.gui(Metric::slowMac, Level::critical, sample(), 0, suggestions(1));
        QTRY_COMPARE_WITH_TIMEOUT(bus->notifications().size(), 1, 10000);
        const qint64 id = bus->notifications()[0]["id"].toInteger();

        // Someone else's notification first: only ours counts.
        bus->server.write(QByteArray("invoke ") + QByteArray::number(id + 100) + "\ninvoke " + QByteArray::number(id) +
                          "\n");
        QTRY_COMPARE_WITH_TIMEOUT(opened.count(), 1, 10000);
    }

    void withoutAServiceOnlyTheInboxIsFilled() {
        QTest::failOnWarning(QRegularExpression(".*"));
        if (!haveBusDaemon()) QSKIP("dbus-daemon is not on PATH: no private session bus to test on");
        auto bus = startBus(false);
        QVERIFY(bus);
        for (const QString& address : {bus->address, QString("unix:path=%1").arg(dir_.filePath("no-bus"))}) {
            auto inbox = newInbox();
            Notifier notifier(*inbox);
            notifier.setBusAddress(address);
            notifier.gui(Metric::disk, Level::critical, sample(), 0, {});
            notifier.gui(Metric::disk, Level::critical, sample(), 0, {});
            // The failed sends end on the bus's own time, which a loaded machine stretches.
            QTRY_COMPARE_WITH_TIMEOUT(inbox->entries().size(), size_t(1), 15000); // the second replaced the first
            QCOMPARE(inbox->entries().front().title, "Ổ đĩa: nguy hiểm");
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(NotifierTest)
#include "NotifierTest.moc"

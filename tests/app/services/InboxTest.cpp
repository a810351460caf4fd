// The inbox on real files with a set clock: trimming, the same-title rule,
// resolving, preview mode, damaged files and the writes each operation makes.
#include "services/Inbox.hpp"

#include "base/Localization.hpp"
#include "base/Time.hpp"
#include "services/AppLanguage.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

using namespace tolvane;

namespace {

// Seconds from 1970 to the start of 2001 in UTC. The file counts dates from 2001, so a time of
// epoch2001 + 1000.5 is stored as 1000.5.
constexpr double epoch2001 = 978307200.0;
constexpr TimePoint start = 1772373909; // 2026-03-01

// A file that is missing or cannot be opened reads as empty bytes, the same as an empty file.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY here returns from this helper only: the test is marked failed, but its own
// lines after the call still run.
void setContents(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The id is a fresh UUID in upper case without braces, the form decode() gives back, so an encoded
// entry compares equal after a round trip. Title and body are literal texts, which no language
// changes.
InboxEntry entry(const QString& title, TimePoint date, std::optional<QString> metric = std::nullopt,
                 bool read = false) {
    return InboxEntry{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                      date,
                      1,
                      title,
                      "body",
                      "disk",
                      read,
                      std::move(metric),
                      std::nullopt,
                      NoticeText::literal(title),
                      NoticeText::literal("body")};
}

std::vector<QString> titles(const std::vector<InboxEntry>& entries) {
    std::vector<QString> result;
    for (const auto& e : entries) result.push_back(e.title);
    return result;
}

} // namespace

// All tests share one folder, while init() gives each run a fresh state. Test functions run in the
// order they are declared, which matters for the last one because it changes the language of the
// process.
class InboxTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString file_;
    // The clock of the inboxes made by open(), in seconds since 1970. Tests move it forward by
    // hand, so no test has to wait.
    TimePoint now_ = start;

    // Replaces the file first and opens it second, so the entries come in through the normal load.
    // An inbox opened earlier on the same path loses its file content, so tests stop using it by
    // then.
    std::unique_ptr<Inbox> inboxWith(const std::vector<InboxEntry>& entries) {
        setContents(file_, Inbox::encode(entries));
        return open();
    }
    std::unique_ptr<Inbox> open() {
        // The clock is captured through this and not by value, so a change to now_ also reaches an
        // inbox that is already open.
        return std::make_unique<Inbox>(file_, [this] { return now_; });
    }
    // A save rewrites the file compactly, dropping this mark.
    void markFile() {
        QFile f(file_);
        QVERIFY(f.open(QIODevice::Append));
        // A trailing space is legal JSON whitespace, so the marked file still decodes. Call this
        // after inboxWith(), which would overwrite the mark.
        f.write(" ");
    }
    // Tells whether a save has happened since markFile(). A missing file also counts as written,
    // since its empty content has no trailing space.
    bool wasWritten() { return !contents(file_).endsWith(' '); }

  private Q_SLOTS:
    // Runs before every test function and every data row. It removes only the inbox file, so a
    // test that leaves other files in the folder has to delete them itself.
    void init() {
        QVERIFY(dir_.isValid());
        file_ = dir_.filePath("thong-bao.json");
        QFile::remove(file_);
        now_ = start;
    }

    void sharedInboxLivesInTheFixedDataFolder() {
        // HOME must be set before the first call of shared() in this process, since the same
        // object is returned from then on. The measurements folder is set to a different place to
        // show that it does not move the inbox.
        qputenv("HOME", dir_.path().toUtf8());
        qputenv("TOLVANE_MEASUREMENTS_DIR", dir_.filePath("elsewhere").toUtf8());
        QCOMPARE(Inbox::shared().file(), dir_.path() + "/.local/share/Tolvane/thong-bao.json");
        QCOMPARE(&Inbox::shared(), &Inbox::shared());
        qunsetenv("TOLVANE_MEASUREMENTS_DIR");
    }

    void fileFormat() {
        auto e = entry("Ổ đĩa: cảnh báo", epoch2001 + 1000.5, QString("disk"));
        e.resolvedAt = epoch2001 + 2000;
        const QByteArray json = Inbox::encode({e, entry("plain", epoch2001)});
        QVERIFY(json.startsWith("[{"));
        QVERIFY(json.contains("\"date\":1000.5"));
        QVERIFY(json.contains("\"resolvedAt\":2000"));
        // Only the first entry has a metric and an end time. One occurrence of each key in two
        // entries shows that an empty optional is left out and not written as null.
        QCOMPARE(json.count("\"metric\""), 1);
        QCOMPARE(json.count("\"resolvedAt\""), 1);
        const auto back = Inbox::decode(json);
        QVERIFY(back);
        QCOMPARE(back->size(), size_t(2));
        QCOMPARE(back->front(), e);
    }

    void decodeRules_data() {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("reads");
        // Members without the outer braces, which decodeRules() adds. "read" is left out on
        // purpose, so each row supplies it or shows that its absence is refused. The unknown page
        // name and the lower-case id are both accepted.
        const QByteArray base =
            "\"id\":\"6f9619ff-8b86-d011-b42d-00c04fc964ff\",\"date\":5,\"level\":1,\"title\":\"t\","
            "\"body\":\"b\",\"page\":\"nowhere\"";
        QTest::newRow("whole") << base + ",\"read\":false" << true;
        QTest::newRow("null optionals") << base + ",\"read\":true,\"metric\":null,\"resolvedAt\":null" << true;
        // A whole number written as 1.0 is a valid level, while 1.5 below is refused and not
        // rounded. Keys the reader does not know are ignored.
        QTest::newRow("extra key, level 1.0")
            << QByteArray(base).replace("\"level\":1", "\"level\":1.0") + ",\"read\":true,\"x\":[1]" << true;
        QTest::newRow("no read") << base << false;
        QTest::newRow("read as text") << base + ",\"read\":\"false\"" << false;
        QTest::newRow("level 1.5") << QByteArray(base).replace("\"level\":1", "\"level\":1.5") + ",\"read\":true"
                                   << false;
        QTest::newRow("date as text") << QByteArray(base).replace("\"date\":5", "\"date\":\"5\"") + ",\"read\":true"
                                      << false;
        QTest::newRow("metric as number") << base + ",\"read\":true,\"metric\":3" << false;
    }
    void decodeRules() {
        QFETCH(QByteArray, object);
        QFETCH(bool, reads);
        // The encoded list ends in a bracket. Cutting that one byte lets the tested object be
        // appended as a second element after a good one.
        const QByteArray good = Inbox::encode({entry("good", start)});
        // One bad object makes the whole file unreadable.
        const QByteArray file = good.left(good.size() - 1) + ",{" + object + "}]";
        const auto decoded = Inbox::decode(file);
        QCOMPARE(decoded.has_value(), reads);
        // The row's id is in lower case, so this also checks that ids are turned to upper case on
        // reading.
        if (reads) QCOMPARE(decoded->back().id, QString("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    }

    void trimKeepsSevenDaysInclusiveThenTheNewest100() {
        // 604800 seconds are 7 days of 86400. An entry exactly that old stays, and one a second
        // older goes.
        const auto kept = Inbox::trimmed({entry("new", start), entry("edge", start - 604800),
                                          entry("old", start - 604801), entry("older", start - 700000)},
                                         start);
        QCOMPARE(titles(kept), (std::vector<QString>{"new", "edge"}));

        std::vector<InboxEntry> many;
        // One entry per second, newest first, all well inside the 7 days, so only the limit of 100
        // applies: titles 0 to 99 stay and 100 to 149 go.
        for (int i = 0; i < 150; ++i) many.push_back(entry(QString::number(i), start - i));
        auto inbox = inboxWith(many);
        QCOMPARE(inbox->entries().size(), size_t(100));
        QCOMPARE(inbox->entries().front().title, QString("0"));
        QCOMPARE(inbox->entries().back().title, QString("99"));
        QCOMPARE(contents(file_), Inbox::encode(many)); // nothing written at load
    }

    void sameTitleWithin600SecondsReplacesOneEntry_data() {
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("count");
        QTest::newRow("5 minutes") << 300.0 << 1;
        QTest::newRow("just under") << 599.0 << 1;
        // The limit is exclusive: a gap of 599 s replaces the earlier entry and leaves one, a gap
        // of 600 s keeps both.
        QTest::newRow("600 s") << 600.0 << 2;
        QTest::newRow("11 minutes") << 660.0 << 2;
    }
    void sameTitleWithin600SecondsReplacesOneEntry() {
        QFETCH(double, gap);
        QFETCH(int, count);
        auto inbox = open();
        inbox->add(Level::warning, NoticeText::literal("Ổ đĩa: cảnh báo"), NoticeText::literal("first"), Page::disk,
                   Metric::disk, false);
        now_ += gap;
        inbox->add(Level::critical, NoticeText::literal("Ổ đĩa: cảnh báo"), NoticeText::literal("second"), Page::disk,
                   Metric::disk, false);
        QCOMPARE(int(inbox->entries().size()), count);
        // The new entry is at the front whether or not it replaced one, and it carries the text,
        // date and level of the second call.
        const auto& newest = inbox->entries().front();
        QCOMPARE(newest.body, QString("second"));
        QCOMPARE(newest.date, now_);
        QCOMPARE(newest.level, 2);
        QCOMPARE(newest.page, QString("disk"));
        QCOMPARE(newest.metric, std::optional<QString>("disk"));
        QVERIFY(!newest.read && !newest.resolvedAt);
        // The file already matches memory when add() returns, so no separate save call is needed.
        QCOMPARE(Inbox::decode(contents(file_)), std::optional(inbox->entries()));
    }

    void aThirdAlertRemovesAtMostOneEarlierEntry() {
        // Both entries titled A are within 600 s, at 100 and 200 s old. Only the one at 100 s is
        // replaced; the one at 200 s stays at the back.
        auto inbox = inboxWith({entry("A", start - 100), entry("B", start - 150), entry("A", start - 200)});
        QSignalSpy changed(inbox.get(), &Inbox::changed);
        inbox->add(Level::warning, NoticeText::literal("A"), NoticeText::literal("new"), Page::freeRAM, std::nullopt,
                   true);
        QCOMPARE(titles(inbox->entries()), (std::vector<QString>{"A", "B", "A"}));
        QCOMPARE(inbox->entries().back().date, start - 200);
        // The last argument of add() was true, which stores the notice as already ended, with the
        // current time as its end.
        QCOMPARE(inbox->entries().front().resolvedAt, std::optional<TimePoint>(start));
        QCOMPARE(inbox->entries().front().page, QString("freeRAM"));
        // Removing the old entry and inserting the new one is announced as a single change.
        QCOMPARE(changed.count(), 1);
    }

    void resolve_data() {
        QTest::addColumn<QString>("metric");
        QTest::addColumn<int>("level"); // -1: missing from the levels
        QTest::addColumn<bool>("resolves");
        QTest::newRow("disk warning") << "disk" << 1 << false;
        QTest::newRow("disk critical") << "disk" << 2 << false;
        QTest::newRow("disk ok") << "disk" << 0 << true;
        // A known metric that is absent from the levels counts as back to normal. An entry with an
        // unknown metric or none is never ended this way, even by an empty map.
        QTest::newRow("disk missing") << "disk" << -1 << true;
        QTest::newRow("unknown metric") << "cpu" << -1 << false;
        QTest::newRow("no metric") << "" << -1 << false;
    }
    void resolve() {
        QFETCH(QString, metric);
        QFETCH(int, level);
        QFETCH(bool, resolves);
        auto done = entry("done", start - 50, QString("disk"));
        // Ended before the call, so its end time must survive and not be replaced by the new one.
        done.resolvedAt = start - 40;
        auto inbox =
            inboxWith({entry("open", start - 100, metric.isEmpty() ? std::nullopt : std::optional(metric)), done});
        markFile();
        // Moves the clock so that the expected end time, start + 30, differs from every time
        // already in the entries.
        now_ += 30;
        std::map<Metric, Level> levels;
        if (level >= 0) levels[Metric::disk] = Level(level);
        inbox->resolve(levels);
        QCOMPARE(inbox->entries()[0].resolvedAt, resolves ? std::optional(now_) : std::nullopt);
        QCOMPARE(inbox->entries()[1].resolvedAt, done.resolvedAt);
        QCOMPARE(wasWritten(), resolves);
        markFile();
        inbox->resolve(levels); // nothing left to end
        QVERIFY(!wasWritten());
    }

    void markReadWritesOnlyWhenSomethingChanges() {
        auto inbox = inboxWith({entry("unread", start), entry("read", start - 5, std::nullopt, true)});
        const QString unreadID = inbox->entries()[0].id;
        QCOMPARE(inbox->unread().size(), size_t(1));
        markFile();
        // Neither an entry that is already read nor an id that is not in the inbox may cause a
        // write.
        inbox->markRead(inbox->entries()[1].id);
        inbox->markRead("6F9619FF-8B86-D011-B42D-00C04FC964FF");
        QVERIFY(!wasWritten());
        inbox->markRead(unreadID);
        QVERIFY(wasWritten());
        QVERIFY(inbox->unread().empty());
        markFile();
        inbox->markAllRead();
        QVERIFY(!wasWritten());

        auto second = inboxWith({entry("a", start), entry("b", start)});
        markFile();
        second->markAllRead();
        QVERIFY(wasWritten());
        QVERIFY(second->unread().empty());
    }

    void previewIsNeverSaved() {
        auto inbox = inboxWith({entry("kept on disk", start)});
        const QByteArray before = contents(file_);
        inbox->loadPreview();
        QVERIFY(inbox->isPreview());
        QCOMPARE(inbox->entries().size(), size_t(4));
        // The samples are dated from the inbox's clock and not from fixed days, so this one ended
        // 80000 s before now_.
        QCOMPARE(inbox->entries()[3].resolvedAt, std::optional<TimePoint>(start - 80000));
        inbox->markRead(inbox->entries()[0].id);
        inbox->markAllRead();
        inbox->resolve({});
        inbox->add(Level::critical, NoticeText::literal("Swap đang rất nặng"), NoticeText::literal("x"), Page::freeRAM,
                   Metric::slowMac, false);
        QCOMPARE(inbox->entries().size(), size_t(4)); // the same title replaced the sample
        // Each changing operation above ran on the samples, yet the file is still byte for byte
        // what it was before the preview.
        QCOMPARE(contents(file_), before);
    }

    void undecodableFileIsSetAsideBeforeTheFirstSave() {
        // Valid JSON, but the entry lacks required members such as the level and the title, so the
        // whole file fails to decode.
        const QByteArray damaged = "[{\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"date\":1}]";
        setContents(file_, damaged);
        // Names already taken for this second and the next: the set-aside name
        // must not replace them.
        const TimePoint t = Time::now();
        QStringList taken;
        for (TimePoint s : {t, t + 1}) {
            taken << file_ + ".bad-" + QString::fromStdString(Time::localStamp(s));
            setContents(taken.back(), "taken");
        }
        auto inbox = open();
        QVERIFY(inbox->entries().empty());
        QCOMPARE(contents(file_), damaged); // kept until a save

        inbox->add(Level::warning, NoticeText::literal("Cấu hình máy"), NoticeText::literal("x"), Page::settings,
                   std::nullopt, false);
        const QStringList names = QDir(dir_.path()).entryList({"thong-bao.json.bad-*"}, QDir::Files, QDir::Name);
        // The two names taken beforehand plus the one new file.
        QCOMPARE(names.size(), 3);
        QString aside;
        for (const auto& n : names)
            if (!taken.contains(dir_.filePath(n))) aside = dir_.filePath(n);
        // Date and time digits, then -1: the suffix appears because the plain stamped name was
        // already in use.
        QVERIFY2(QRegularExpression(R"(thong-bao\.json\.bad-\d{8}-\d{6}-1$)").match(aside).hasMatch(),
                 qPrintable(aside));
        QCOMPARE(contents(aside), damaged);
        for (const auto& n : taken) QCOMPARE(contents(n), QByteArray("taken"));
        QCOMPARE(Inbox::decode(contents(file_)), std::optional(inbox->entries()));

        struct stat st {};
        QCOMPARE(::stat(file_.toLocal8Bit().constData(), &st), 0);
        // Only the owner may read or write the saved inbox.
        QCOMPARE(unsigned(st.st_mode & 0777), 0600u);

        inbox->markAllRead(); // set aside once only
        QCOMPARE(QDir(dir_.path()).entryList({"thong-bao.json.bad-*"}).size(), 3);
        for (const auto& n : taken) QFile::remove(n);
        QFile::remove(aside);
    }

    // A file an earlier build wrote, with the shown texts only, in either
    // language: the titles the app raises read back as their keys, the rest
    // as written; nothing is dropped, and a save keeps them.
    void entriesOfAnEarlierBuildReadBackThroughTheTitleTable() {
        // Two titles are in English and one in Vietnamese for texts the app raises; the fourth is
        // unknown to it. None has the stored key form, only the shown text.
        const QByteArray file = "[" + old("The machine is slow", "Swap 3.5 GB, load 12.", "null") + "," +
                                old("Máy đang chậm", "Swap 3,5 GB, tải 12.", "null") + "," +
                                old("Disk: warning", "Only 8 GB free.", "\"disk\"") + "," +
                                old("Something else", "as written", "null") + "]";
        setContents(file_, file);
        auto inbox = open();
        QCOMPARE(titles(inbox->entries()),
                 (std::vector<QString>{"Máy đang chậm", "Máy đang chậm", "Ổ đĩa: cảnh báo", "Something else"}));
        QCOMPARE(inbox->entries()[0].titleText, NoticeText::key("Máy đang chậm"));
        // A title with a value inside is split back into its key and the metric, so it can later
        // be shown in another language.
        QCOMPARE(inbox->entries()[2].titleText, NoticeText::key("%1: cảnh báo", {NoticeText::metric("disk")}));
        // Only titles are looked up. The body keeps its English wording and decimal point although
        // the display language is Vietnamese.
        QCOMPARE(inbox->entries()[0].body, QString("Swap 3.5 GB, load 12."));
        QCOMPARE(inbox->entries()[3].titleText, NoticeText::literal("Something else"));
        inbox->markAllRead();
        QCOMPARE(Inbox::decode(contents(file_)), std::optional(inbox->entries()));
    }

    // Last: it installs the English translation for the rest of the process.
    // A notice is stored as keys and values and read in the language of the
    // day it is read, figures through the byte formatter.
    void noticesAreStoredAsKeysAndShownInTheDisplayLanguage() {
        auto inbox = open();
        inbox->add(
            Level::critical, NoticeText::key("Máy đang chậm"),
            NoticeText::key("Swap %1, tải %2.", {NoticeText::bytes(uint64_t(18984) << 20), NoticeText::number(12, 0)}),
            Page::freeRAM, Metric::slowMac, false);
        inbox->add(Level::warning, NoticeText::key("%1: cảnh báo", {NoticeText::metric("disk")}),
                   NoticeText::key("Có thể liên quan: %1.", {NoticeText::suspect("Hệ thống +18984 MB")}), Page::disk,
                   Metric::disk, false);
        QCOMPARE(inbox->entries()[1].title, QString("Máy đang chậm"));
        QCOMPARE(inbox->entries()[1].body, QString("Swap 18,5 GB, tải 12."));
        QCOMPARE(inbox->entries()[0].title, QString("Ổ đĩa: cảnh báo"));
        QCOMPARE(inbox->entries()[0].body, QString("Có thể liên quan: Hệ thống +18,5 GB."));
        const QByteArray stored = contents(file_);
        QVERIFY(stored.contains("\"text\":\"Máy đang chậm\""));
        // The file holds the exact byte count and not the rounded figure, so the number can be
        // formatted anew for each language.
        QVERIFY(stored.contains("\"count\":19906166784"));

        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        // A second inbox on the same file, loaded after the switch, so the English texts below can
        // come only from the stored keys and values.
        auto reopened = open();
        QCOMPARE(reopened->entries()[1].title, QString("The machine is slow"));
        QCOMPARE(reopened->entries()[1].body, QString("Swap 18.5 GB, load 12."));
        QCOMPARE(reopened->entries()[0].title, QString("Disk: warning"));
        QCOMPARE(reopened->entries()[0].body, QString("Possibly related: System +18.5 GB."));
        Localization::setLanguage(Language::vietnamese);
    }

  private:
    // Builds one entry with the shown texts only. The metric is raw JSON, so pass null or a name
    // with its quotes; title and body are inserted unescaped and must hold no quotes or
    // backslashes.
    static QByteArray old(const char* title, const char* body, const char* metric) {
        return QByteArray("{\"id\":\"") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1() +
               "\",\"date\":" + QByteArray::number(start - epoch2001 - 10, 'f', 0) + ",\"level\":1,\"title\":\"" +
               title + "\",\"body\":\"" + body + "\",\"page\":\"freeRAM\",\"read\":false,\"metric\":" + metric + "}";
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(InboxTest)
#include "InboxTest.moc"

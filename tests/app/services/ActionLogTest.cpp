// The action log on real files: creation with owner-only permissions, appends
// after a torn line, and reading back the newest entries past damaged lines.
#include "services/ActionLog.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tolvane;

namespace {

unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setContents(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

LogEntry entry(const QString& target, std::optional<MeasuredDrop> measured = std::nullopt) {
    return LogEntry::make(1772373909.75, "Thoát", target, 123456789, "Đã thoát", measured);
}

QByteArray line(const LogEntry& e) { return ActionLog::encode(e) + '\n'; }

} // namespace

class ActionLogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void firstWriteCreatesPrivateFolderAndFileThenAppends() {
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        const QString folder = home.path() + "/.local/share/Tolvane";
        const QString file = folder + "/nhat-ky.jsonl";
        QCOMPARE(ActionLog::file(), file);
        QCOMPARE(modeOf(folder), 0700u);

        const auto first = entry("Chrome");
        ActionLog::write(first);
        QCOMPARE(modeOf(file), 0600u);
        QCOMPARE(contents(file), line(first));

        ::chmod(file.toLocal8Bit().constData(), 0644); // someone else made it readable
        const auto second = entry("Safari");
        ActionLog::write(second);
        QCOMPARE(modeOf(file), 0600u);
        QCOMPARE(contents(file), line(first) + line(second));
        QCOMPARE(ActionLog::read(300), (std::vector<LogEntry>{second, first}));

        ::chmod(file.toLocal8Bit().constData(), 0640);
        ActionLog::tightenPermissions();
        QCOMPARE(modeOf(file), 0600u);
    }

    void noFileReadsEmptyAndIsNotCreatedByTightening() {
        QTemporaryDir dir;
        const QString file = dir.filePath("nhat-ky.jsonl");
        QVERIFY(ActionLog::read(300, file).empty());
        ActionLog::tightenPermissions(file);
        QVERIFY(!QFile::exists(file));
    }

    void entryAfterATornLineStartsOnItsOwnLine() {
        QTemporaryDir dir;
        const QString file = dir.filePath("nhat-ky.jsonl");
        const auto kept = entry("Kept");
        const QByteArray torn = line(entry("Torn")).left(40);
        setContents(file, line(kept) + torn);
        const auto next = entry("Next");
        ActionLog::write(next, file);
        QCOMPARE(contents(file), line(kept) + torn + '\n' + line(next));
        QCOMPARE(ActionLog::read(300, file), (std::vector<LogEntry>{next, kept}));
    }

    void readKeepsTheNewestLinesEvenWhenSomeAreDamaged() {
        QTemporaryDir dir;
        const QString file = dir.filePath("nhat-ky.jsonl");
        QByteArray bytes;
        for (int i = 0; i < 1000; ++i) {
            // Ten damaged lines among the last 300 (700, 730, …, 970).
            if (i >= 700 && (i - 700) % 30 == 0) bytes += "{\"id\": broken " + QByteArray::number(i) + "\n";
            else bytes += line(entry(QString::number(i)));
        }
        setContents(file, bytes);
        const auto read = ActionLog::read(300, file);
        QCOMPARE(read.size(), size_t(290));
        QCOMPARE(read.front().target, QString("999"));
        QCOMPARE(read.back().target, QString("701"));
        QCOMPARE(ActionLog::read(0, file).size(), size_t(0));
        QCOMPARE(ActionLog::read(5000, file).size(), size_t(990));
    }

    void decodeLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("reads");
        const QByteArray id = "\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"";
        const QByteArray rest = ",\"hanhDong\":\"Dừng\",\"doiTuong\":\"node\",\"giaiPhong\":10,\"ketQua\":\"Đã thoát\"";
        const QByteArray when = ",\"thoiDiem\":\"2026-03-01T14:05:09Z\"";
        QTest::newRow("whole") << "{" + id + when + rest + "}" << true;
        QTest::newRow("extra key") << "{" + id + when + rest + ",\"ghiChu\":1}" << true;
        QTest::newRow("lower-case id") << "{" + id.toLower() + when + rest + "}" << true;
        QTest::newRow("with drop") << "{" + id + when + rest + ",\"doDuoc\":{\"ram\":-5,\"swap\":7}}" << true;
        QTest::newRow("fractional seconds")
            << "{" + id + ",\"thoiDiem\":\"2026-03-01T14:05:09.250Z\"" + rest + "}" << false;
        QTest::newRow("no ketQua") << "{" + id + when + rest.left(rest.indexOf(",\"ketQua\"")) + "}" << false;
        QTest::newRow("negative freed") << "{" + id + when +
                                               QByteArray(rest).replace("\"giaiPhong\":10", "\"giaiPhong\":-1") + "}"
                                        << false;
        QTest::newRow("bad drop") << "{" + id + when + rest + ",\"doDuoc\":{\"ram\":1}}" << false;
        QTest::newRow("bad id") << "{\"id\":\"CHROME\"" + when + rest + "}" << false;
        QTest::newRow("not UTF-8") << "{" + id + when + QByteArray(rest).replace("node", "no\xff\xfe") + "}" << false;
        QTest::newRow("array") << QByteArray("[1,2]") << false;
    }
    void decodeLines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, reads);
        QCOMPARE(ActionLog::decode(line).has_value(), reads);

        // In a file, only the bad line is lost; empty lines don't count.
        QTemporaryDir dir;
        const QString file = dir.filePath("nhat-ky.jsonl");
        const auto good = entry("good");
        setContents(file, ::line(good) + "\n\n" + line + "\n\n");
        QCOMPARE(ActionLog::read(2, file).size(), size_t(reads ? 2 : 1));
        QCOMPARE(ActionLog::read(2, file).back(), good);
    }

    void encodingRoundTripsAndLeavesOutAMissingDrop() {
        const auto plain = entry("node");
        const QByteArray text = ActionLog::encode(plain);
        QVERIFY(!text.contains("doDuoc"));
        QVERIFY(text.contains("\"thoiDiem\":\"2026-03-01T14:05:09Z\""));
        QVERIFY(!text.contains('\n'));
        QCOMPARE(plain.id, plain.id.toUpper());
        QCOMPARE(ActionLog::decode(text), std::optional<LogEntry>(plain));

        const auto measured = entry("2 mục", MeasuredDrop{-1024, 4096});
        QVERIFY(ActionLog::encode(measured).contains("\"doDuoc\":{"));
        QCOMPARE(ActionLog::decode(ActionLog::encode(measured)), std::optional<LogEntry>(measured));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(ActionLogTest)
#include "ActionLogTest.moc"

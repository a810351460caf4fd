// The action log on real files: creation with owner-only permissions, appends
// after a torn line, reading back the newest entries past damaged lines and
// only as far back as they go, lines that earlier builds wrote in English,
// and the halving that keeps the log bounded without losing the week.
#include "services/ActionLog.hpp"

#include "freeram/RewardCard.hpp"
#include "base/Localization.hpp"
#include "base/Time.hpp"
#include "services/AppLanguage.hpp"
#include "ByteSizes.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;

namespace {

// Masks with 07777, so setuid, setgid and sticky bits take part in the comparisons too. A path
// that cannot be read by stat gives 0, which matches neither 0600 nor 0700, so a missing file
// fails a mode check instead of passing it.
unsigned modeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

// An unopenable file and an empty one both come back as an empty array; a test that must tell them
// apart has to check existence itself.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QFile closes at the end of the function, so the bytes are on disk before the caller hands
// the path to the log. QVERIFY returns only from this helper: on a failed open the test is marked
// failed, but its body goes on running.
void setContents(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The time has a fraction on purpose: 1772373909.75 is 2026-03-01 14:05:09.75 UTC, while the log's
// text carries whole seconds. Tests that compare an entry with its decoded form rely on that
// difference not showing.
LogEntry entry(const QString& target, std::optional<MeasuredDrop> measured = std::nullopt) {
    return LogEntry::make(1772373909.75, "Thoát", target, 123456789, "Đã thoát", measured);
}

// encode returns the bare JSON text; the newline that ends a line in the file is added here, so
// expected file contents can be built by joining lines.
QByteArray line(const LogEntry& e) { return ActionLog::encode(e) + '\n'; }

// One line as a build that logged in the display language wrote it in English.
QByteArray englishLine(TimePoint at, const char* action, const char* target, uint64_t freed, const char* outcome) {
    return ActionLog::encode(LogEntry::make(at, action, target, freed, outcome)) + '\n';
}

} // namespace

// Qt Test runs each private slot as a test and feeds a slot from the one with the same name plus
// _data, row by row. Only the first test uses the log's default path; the other tests that touch
// the disk pass a path inside their own temporary directory.
class ActionLogTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void firstWriteCreatesPrivateFolderAndFileThenAppends() {
        QTemporaryDir home;
        // Has to come before the first call to the log, because the default path checked below is
        // looked for under HOME.
        qputenv("HOME", home.path().toUtf8());
        const QString folder = home.path() + "/.local/share/Tolvane";
        const QString file = folder + "/nhat-ky.jsonl";
        QCOMPARE(ActionLog::file(), file);
        // Nothing has been written yet: asking for the path is the only call so far, so that call
        // alone must leave the folder in place with mode 0700.
        QCOMPARE(modeOf(folder), 0700u);

        const auto first = entry("Chrome");
        ActionLog::write(first);
        QCOMPARE(modeOf(file), 0600u);
        QCOMPARE(contents(file), line(first));

        ::chmod(file.toLocal8Bit().constData(), 0644); // someone else made it readable
        const auto second = entry("Safari");
        ActionLog::write(second);
        // Appending must also put the mode back on a file that already exists, not just set it at
        // creation. The contents check that follows shows this happens without losing the first
        // line.
        QCOMPARE(modeOf(file), 0600u);
        QCOMPARE(contents(file), line(first) + line(second));
        // The file holds oldest first, read returns newest first.
        QCOMPARE(ActionLog::read(300), (std::vector<LogEntry>{second, first}));

        ::chmod(file.toLocal8Bit().constData(), 0640);
        // Tightens without a write, for a file that no new entry has touched since its mode
        // changed.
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
        // The first 40 bytes of a line, with no newline, stand for a write that stopped midway.
        const QByteArray torn = line(entry("Torn")).left(40);
        setContents(file, line(kept) + torn);
        const auto next = entry("Next");
        ActionLog::write(next, file);
        // The torn piece is left as it was and closed with a newline before the new entry. Without
        // that newline the two would join into one unreadable line and the new entry would be lost
        // with the old.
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
        // A limit beyond the file's length takes all 1000 lines, less the 10 damaged ones.
        QCOMPARE(ActionLog::read(5000, file).size(), size_t(990));
    }

    void decodeLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("reads");
        // The rows are built from these pieces. The two after the id begin with a comma, so they
        // can be joined in order or swapped for a changed version.
        const QByteArray id = "\"id\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\"";
        const QByteArray rest = ",\"hanhDong\":\"Dừng\",\"doiTuong\":\"node\",\"giaiPhong\":10,\"ketQua\":\"Đã thoát\"";
        const QByteArray when = ",\"thoiDiem\":\"2026-03-01T14:05:09Z\"";
        QTest::newRow("whole") << "{" + id + when + rest + "}" << true;
        QTest::newRow("extra key") << "{" + id + when + rest + ",\"ghiChu\":1}" << true;
        // Lower-casing the whole piece changes only the hex digits of the id, as its key is lower
        // case already.
        QTest::newRow("lower-case id") << "{" + id.toLower() + when + rest + "}" << true;
        QTest::newRow("with drop") << "{" + id + when + rest + ",\"doDuoc\":{\"ram\":-5,\"swap\":7}}" << true;
        QTest::newRow("fractional seconds")
            << "{" + id + ",\"thoiDiem\":\"2026-03-01T14:05:09.250Z\"" + rest + "}" << false;
        // The outcome is the last field in rest, so cutting at its comma removes that field and
        // nothing else.
        QTest::newRow("no ketQua") << "{" + id + when + rest.left(rest.indexOf(",\"ketQua\"")) + "}" << false;
        // The freed amount may not be negative, unlike the two measured drops: the row "with drop"
        // reads with a ram of -5.
        QTest::newRow("negative freed") << "{" + id + when +
                                               QByteArray(rest).replace("\"giaiPhong\":10", "\"giaiPhong\":-1") + "}"
                                        << false;
        // A drop needs both numbers. One without swap makes the whole line unreadable; the entry
        // is not kept with the drop left out.
        QTest::newRow("bad drop") << "{" + id + when + rest + ",\"doDuoc\":{\"ram\":1}}" << false;
        QTest::newRow("bad id") << "{\"id\":\"CHROME\"" + when + rest + "}" << false;
        // The bytes FF and FE cannot occur in UTF-8, so the line is bad even though its JSON
        // structure is intact.
        QTest::newRow("not UTF-8") << "{" + id + when + QByteArray(rest).replace("node", "no\xff\xfe") + "}" << false;
        // Valid JSON, but an entry must be an object.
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
        // The :: is needed because the fetched column named line hides the helper of the same
        // name.
        setContents(file, ::line(good) + "\n\n" + line + "\n\n");
        // With a limit of 2 the window is the good line and the tested one. If the blank lines
        // counted, the good entry would fall outside it; if the tested line is bad it still uses
        // its place, so one entry remains.
        QCOMPARE(ActionLog::read(2, file).size(), size_t(reads ? 2 : 1));
        QCOMPARE(ActionLog::read(2, file).back(), good);
    }

    void englishLinesOfEarlierBuildsReadAsTheirKeys_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("keyAction");
        QTest::addColumn<QString>("keyTarget");
        QTest::addColumn<QString>("keyOutcome");
        QTest::newRow("stop") << "Stop"
                              << "node"
                              << "Quit"
                              << "Dừng"
                              << "node"
                              << "Đã thoát";
        // The same word stands in all three kinds of field across these rows, and each field is
        // translated by its own list: as an action "Quit" becomes "Thoát", as an outcome "Đã
        // thoát", and as a target it is a name that stays.
        QTest::newRow("quit, not ended") << "Quit"
                                         << "Quit"
                                         << "Still running"
                                         << "Thoát"
                                         << "Quit"
                                         << "Chưa thoát";
        QTest::newRow("force") << "Force stop"
                               << "x"
                               << "Quit"
                               << "Buộc dừng"
                               << "x"
                               << "Đã thoát";
        // The one action here whose target is translated as well: "12 items" is a count and not a
        // name.
        QTest::newRow("measured") << "Measured after freeing"
                                  << "12 items"
                                  << "Measured after 10 seconds"
                                  << "Đo sau khi dọn"
                                  << "12 mục"
                                  << "Đo sau 10 giây";
        QTest::newRow("slot") << "Release heavy-job slot"
                              << "Codex (api), build"
                              << "Slot released, no process stopped"
                              << "Nhả chỗ việc nặng"
                              << "Codex (api), build"
                              << "Nhả chỗ xong, không dừng tiến trình";
        QTest::newRow("MCP") << "Install MCP"
                             << "Cursor: ~/.cursor/mcp.json"
                             << "Done"
                             << "Cài MCP"
                             << "Cursor: ~/.cursor/mcp.json"
                             << "Xong";
        // Entries already holding the keys pass through unchanged, and a target that merely
        // contains "3 items" is left alone.
        QTest::newRow("keys stay") << "Gỡ MCP"
                                   << "Codex: 3 items"
                                   << "Lỗi"
                                   << "Gỡ MCP"
                                   << "Codex: 3 items"
                                   << "Lỗi";
        // Words that match no known action or outcome do not make the line unreadable; they are
        // returned as written.
        QTest::newRow("unknown stays") << "Something else"
                                       << "y"
                                       << "Whatever"
                                       << "Something else"
                                       << "y"
                                       << "Whatever";
    }
    void englishLinesOfEarlierBuildsReadAsTheirKeys() {
        QFETCH(QString, action);
        QFETCH(QString, target);
        QFETCH(QString, outcome);
        // Goes through the encoded text, as an entry read from the file would, and then QTEST
        // compares each field with the expected column of the current row.
        const auto read = ActionLog::decode(ActionLog::encode(LogEntry::make(1772373909, action, target, 5, outcome)));
        QVERIFY(read);
        QTEST(read->action, "keyAction");
        QTEST(read->target, "keyTarget");
        QTEST(read->outcome, "keyOutcome");
    }

    // A measurement's target is a count only when it is the form around plain
    // digits, whole: in English ("12 items") it reads back as the key, and the
    // key ("12 mục") shows in the display language's plural.
    void countedTargetsReadAndShowOnlyWhenWhole_data() {
        // The columns follow one target through its life: as written in the line, as decode
        // returns it, and as it shows in English.
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, const QString& written, const QString& stored, const QString& shown) {
            QTest::newRow(name) << written << stored << shown;
        };
        row("English count", "12 items", "12 mục", "12 items");
        // The stored form is the same word for any number; singular and plural appear only when
        // the text is shown.
        row("English one", "1 items", "1 mục", "1 item");
        row("English zero", "0 items", "0 mục", "0 items");
        // An English count is rewritten through its number, so "007 items" is stored as "7 mục".
        row("English leading zeros", "007 items", "7 mục", "7 items");
        row("key count", "12 mục", "12 mục", "12 items");
        row("key one", "1 mục", "1 mục", "1 item");
        // A count already in key form is not rewritten on reading and keeps its zeros; they go
        // only when the number is worked out for showing.
        row("key leading zeros", "007 mục", "007 mục", "7 items");
        // The number does not fit a 32-bit int. The text still has the form of a count, so it
        // reads as a count of 0 and does not stay as written.
        row("too large a count", "99999999999 items", "0 mục", "0 items");
        // Each near miss is tried with both words, since the English form is matched on reading
        // and the key form on showing.
        for (const QString& form : {QStringLiteral("items"), QStringLiteral("mục")}) {
            // Expects the same text in all three columns: not converted on reading and not put
            // into the plural on showing. The word goes into the row's name so that the two passes
            // of the loop can be told apart.
            const auto stays = [&](const char* name, const QString& text) {
                const QByteArray tag = form.toUtf8() + ": " + name;
                QTest::newRow(tag.constData()) << text << text << text;
            };
            stays("no number", form);
            stays("no number, a space", " " + form);
            stays("space after", "12 " + form + " ");
            stays("space before", " 12 " + form);
            stays("two spaces", "12  " + form);
            stays("split number", "1 2 " + form);
            stays("minus", "-3 " + form);
            stays("plus", "+3 " + form);
            stays("decimal", "3.5 " + form);
            stays("letters", "x " + form);
            // Unicode calls this and the full-width digit below decimal digits, so a test such as
            // QChar::isDigit would accept them; a count takes only 0 to 9.
            stays("Arabic-Indic digit", QString::fromUtf8("\u0663 ") + form);
            stays("full-width digit", QString::fromUtf8("\uFF13 ") + form);
            stays("text before", "Codex: 3 " + form);
            // A regular expression ending in a plain $ would accept this trailing line break, so
            // the match has to cover the whole text.
            stays("line break after", "3 " + form + "\n");
            stays("other case", "3 " + form.toUpper());
        }
    }
    void countedTargetsReadAndShowOnlyWhenWhole() {
        QFETCH(QString, written);
        const QString measured = ActionLog::key(ActionLog::Action::measured);
        const auto read = ActionLog::decode(
            ActionLog::encode(LogEntry::make(1772373909, "Measured after freeing", written, 5, "Done")));
        QVERIFY(read);
        QCOMPARE(read->action, measured);
        QTEST(read->target, "stored");

        QTranslator english;
        // The plural wording comes from this compiled translation; it must be installed before the
        // target is asked for.
        QVERIFY(english.load(QStringLiteral(":/i18n/tolvane_en.qm")));
        QCoreApplication::installTranslator(&english);
        const QString shown = ActionLog::shownTarget(*read);
        // Only a measurement's target is a count; any other action's stays as written.
        const QString asName = ActionLog::shownTarget(LogEntry::make(1772373909, "Thoát", read->target, 5, "Xong"));
        // Both texts were taken while the translator was installed. It is removed before they are
        // compared, because a failed comparison leaves the function at once.
        QCoreApplication::removeTranslator(&english);
        QTEST(shown, "shown");
        QCOMPARE(asName, read->target);
    }

    // A quit's target shows in the display language: worded from the parts an
    // entry keeps, and for a line without them (an earlier build's) as its
    // text allows: the stored words that tell it apart are translated, a
    // text only like them stays as written. The words after the name are
    // what a narrow cell keeps whole.
    void quitTargetsShowInTheDisplayLanguage_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("parts"); // the entry's "phanDoiTuong", or none
        QTest::addColumn<QString>("english");
        // The part of the English text that follows the name: the PID and the process count, or
        // empty when the text has no such ending.
        QTest::addColumn<QString>("englishKept");
        QTest::addColumn<QString>("vietnamese");
        const auto row = [](const char* name, const char* action, const QString& stored, const QByteArray& parts,
                            const QString& english, const QString& kept, const QString& vietnamese) {
            QTest::newRow(name) << QString::fromUtf8(action) << stored << parts << english << kept << vietnamese;
        };
        // A row for a line without parts. Its text is already Vietnamese or stays as written, so
        // the Vietnamese column is the stored text itself.
        const auto old = [&row](const char* name, const char* action, const QString& stored, const QString& english,
                                const QString& kept) { row(name, action, stored, {}, english, kept, stored); };
        old("old: one process", "Dừng", "Python (pyproj) · PID 26067", "Python (pyproj) · PID 26067", " · PID 26067");
        old("old: several processes", "Thoát", "Python (pyproj) · PID 26067 · 3 tiến trình",
            "Python (pyproj) · PID 26067 · 3 processes", " · PID 26067 · 3 processes");
        // The name has the separator " · " in it, so the split must be found at the PID and not at
        // the first separator.
        old("old: forced", "Buộc dừng", "a · b · PID 7 · 2 tiến trình", "a · b · PID 7 · 2 processes",
            " · PID 7 · 2 processes");
        old("old: a lone process", "Dừng", "node (PID 4610)", "node (PID 4610)", " (PID 4610)");
        // Without parts nothing marks "cổng 8000" as a port and not as words of the name, so it
        // stays even in English and nothing is kept apart.
        old("old: a server, as written", "Dừng", "Python http.server (webapp), cổng 8000",
            "Python http.server (webapp), cổng 8000", "");
        // The text up to the PID reads as usual, but the whole does not fit the stored form: a
        // count already in English, a count of 1, a trailing space, a PID too large for a 32-bit
        // int. Nothing is translated, yet everything from " · PID" on is still kept whole in a
        // narrow cell.
        for (const char* stays : {"Python (pyproj) · PID 26067 · 3 processes", "x · PID 7 · 1 tiến trình",
                                  "x · PID 7 · 2 tiến trình ", "x · PID 99999999999 · 2 tiến trình"})
            old(stays, "Dừng", QString::fromUtf8(stays), QString::fromUtf8(stays),
                QString::fromUtf8(stays).mid(QString::fromUtf8(stays).indexOf(" · PID")));
        // Here there is no usable ending at all: the PID is not a plain number, text follows the
        // bracket, or no name stands before it. The whole text is then the name and the kept part
        // is empty.
        for (const char* stays : {"x · PID 7x", "x · PID · 2 tiến trình", "x (PID 7) y", " · PID 7"})
            old(stays, "Dừng", QString::fromUtf8(stays), QString::fromUtf8(stays), "");
        // The same text under another action is not translated, though its ending is still split
        // off.
        old("old: not a quit", "Cài MCP", "x · PID 7 · 2 tiến trình", "x · PID 7 · 2 tiến trình",
            " · PID 7 · 2 tiến trình");

        row("a server with ports", "Dừng", "Python http.server (webapp), cổng 8000...",
            R"j({"ten":"Python http.server (webapp)","cong":8000,"nhieuCong":true})j",
            "Python http.server (webapp), port 8000...", "", "Python http.server (webapp), cổng 8000...");
        // The stored text is English but the parts decide, so the Vietnamese display gets "cổng
        // 5173".
        row("a server written in English", "Buộc dừng", "vite (shop), port 5173",
            R"j({"ten":"vite (shop)","cong":5173})j", "vite (shop), port 5173", "", "vite (shop), cổng 5173");
        row("a session's orphans", "Dừng", "3 tiến trình mồ côi của Claude Code (shop)",
            R"j({"ten":"Claude Code (shop)","moCoi":3})j", "3 orphaned processes from Claude Code (shop)", "",
            "3 tiến trình mồ côi của Claude Code (shop)");
        row("a lone process", "Dừng", "node (PID 4610)", R"j({"ten":"node","pid":4610})j", "node (PID 4610)",
            " (PID 4610)", "node (PID 4610)");
        row("told apart", "Thoát", "Python (webapp) · PID 4102 · 3 tiến trình",
            R"j({"ten":"Python (webapp)","phanBiet":{"pid":4102,"soTienTrinh":3}})j",
            "Python (webapp) · PID 4102 · 3 processes", " · PID 4102 · 3 processes",
            "Python (webapp) · PID 4102 · 3 tiến trình");
        // A soTienTrinh of 1 adds no process count; only the PID tells the entry apart.
        row("a told-apart server", "Dừng", "vite (shop), cổng 5173 · PID 77",
            R"j({"ten":"vite (shop)","cong":5173,"phanBiet":{"pid":77,"soTienTrinh":1}})j",
            "vite (shop), port 5173 · PID 77", " · PID 77", "vite (shop), cổng 5173 · PID 77");
        // Parts that do not read leave the text to speak for the entry.
        for (const char* damaged :
             {R"j({"ten":5})j", R"j({"cong":80})j", R"j({"ten":"x","cong":"80"})j", R"j({"ten":"x","cong":70000})j",
              R"j({"ten":"x","phanBiet":{"soTienTrinh":2}})j", R"j({"ten":"x","nhieuCong":1})j", R"j([1])j"})
            row(damaged, "Dừng", "x, cổng 80", damaged, "x, cổng 80", "", "x, cổng 80");
    }
    void quitTargetsShowInTheDisplayLanguage() {
        QFETCH(QString, action);
        QFETCH(QString, stored);
        QFETCH(QByteArray, parts);
        QByteArray line = ActionLog::encode(LogEntry::make(1772373909, action, stored, 5, "Đã thoát"));
        // Puts the parts in just before the closing brace, which is the last byte of an encoded
        // entry. The entry was made without parts, so the key is not there twice.
        if (!parts.isEmpty()) line.insert(line.size() - 1, ",\"phanDoiTuong\":" + parts);
        const auto read = ActionLog::decode(line);
        QVERIFY(read);
        QCOMPARE(read->target, stored);
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::english));
        // The pieces are checked after the language has changed back, so they must already hold
        // the finished English words and not look them up later.
        const ActionLog::ShownTarget english = ActionLog::shownTargetParts(*read);
        QVERIFY(AppLanguage::install(*QCoreApplication::instance(), Language::vietnamese));
        QTEST(english.whole(), "english");
        QTEST(english.pid + english.apart, "englishKept");
        QTEST(ActionLog::shownTarget(*read), "vietnamese");
    }

    // The parts go with the text the log has always stored, and come back whole.
    void aQuitKeepsItsTargetsParts() {
        LogEntry quit = entry("vite (shop), cổng 5173... · PID 77 · 2 tiến trình");
        CandidateName name("vite (shop)");
        name.port = 5173;
        name.morePorts = true;
        quit.parts = TargetParts{name, NameApart::Apart{77, 2}};
        // The parts and the literal target above must give the same text: the port, "..." for more
        // ports, then the PID and the count of 2.
        QCOMPARE(ActionLog::storedTarget(*quit.parts), quit.target);
        const QByteArray text = ActionLog::encode(quit);
        QVERIFY2(text.contains(R"j("doiTuong":"vite (shop), cổng 5173... · PID 77 · 2 tiến trình")j"), text);
        QVERIFY2(
            text.contains(R"j("phanDoiTuong":{"cong":5173,"nhieuCong":true,"phanBiet":{"pid":77,"soTienTrinh":2},)j"
                          R"j("ten":"vite (shop)"})j"),
            text);
        QCOMPARE(ActionLog::decode(text), std::optional<LogEntry>(quit));
        CandidateName lone("node");
        lone.pid = 4610;
        // Only the parts change; the target keeps its old text. The round trip below still
        // compares equal, so encoding stores the two side by side without deriving one from the
        // other.
        quit.parts = TargetParts{lone, std::nullopt};
        // Fields that are not set are left out: no port, no flag for more ports and no phanBiet.
        QVERIFY(ActionLog::encode(quit).contains(R"j("phanDoiTuong":{"pid":4610,"ten":"node"})j"));
        QCOMPARE(ActionLog::decode(ActionLog::encode(quit)), std::optional<LogEntry>(quit));
        QVERIFY(!ActionLog::encode(entry("node")).contains("phanDoiTuong"));
    }

    void englishQuitsOfEarlierBuildsCountInTheWeek() {
        QTemporaryDir dir;
        const QString file = dir.filePath("nhat-ky.jsonl");
        const TimePoint now = Time::now();
        using test::MiB;
        // The second entry is still running, so its 100 MiB must not count. The others give 300 +
        // 50 MiB, and the entry written below with the current keys adds 20, which makes 3 entries
        // and 370 MiB.
        setContents(file, englishLine(now - 3600, "Quit", "Chrome", 300 * MiB, "Quit") +
                              englishLine(now - 1800, "Stop", "node", 100 * MiB, "Still running") +
                              englishLine(now - 900, "Force stop", "gradle", 50 * MiB, "Quit"));
        ActionLog::write(LogEntry::make(now, ActionLog::key(ActionLog::Action::quit), "Slack", 20 * MiB,
                                        ActionLog::key(ActionLog::Outcome::quit)),
                         file);
        const auto week = RewardCard::weekTotal(now, file);
        QCOMPARE(week.count, 3);
        QCOMPARE(week.bytes, 370 * MiB);
    }

    // A long history: the newest entries come from the end of the file, and
    // only as much of it is read as they take.
    void readingTakesOnlyTheTailTheEntriesNeed() {
        QTemporaryDir dir;
        const QString file = dir.filePath("nhat-ky.jsonl");
        setContents(file, QByteArray());
        // A hundred MiB that nobody may read (a hole), then 500 entries.
        QCOMPARE(::truncate(file.toLocal8Bit().constData(), off_t(100) << 20), 0);
        // The newline ends the hundred MiB of zero bytes as a line of its own; without it they
        // would be part of the first entry's line.
        QByteArray bytes = "\n";
        for (int i = 0; i < 500; ++i) bytes += line(entry(QString::number(i)));
        QFile f(file);
        QVERIFY(f.open(QIODevice::Append));
        f.write(bytes);
        // Closing writes out what QFile still buffers, before the log opens the file by its path.
        f.close();

        const auto tail = ActionLog::readTail(300, file);
        QCOMPARE(tail.entries.size(), size_t(300));
        QCOMPARE(tail.entries.front().target, QString("499"));
        QCOMPARE(tail.entries.back().target, QString("200"));
        const uint64_t lineBytes = uint64_t(line(entry("499")).size());
        // Entries 200 to 499 all have three-digit targets, so their lines are equally long and one
        // of them measures all 300. The 64 KiB on top leave room for reading in blocks; going into
        // the hole by more than that fails here.
        QVERIFY2(tail.bytesRead < 300 * lineBytes + 64 * 1024, qPrintable(QString::number(tail.bytesRead)));
        QCOMPARE(ActionLog::read(300, file), tail.entries);
    }

    void halvingKeepsTheNewestHalfAndTheWholeWeek() {
        QTemporaryDir dir;
        const QString file = dir.filePath("nhat-ky.jsonl");
        const TimePoint now = Time::now();
        // Entries one second apart, oldest first, until at least the asked size is reached; the
        // result is longer than that by less than one line.
        const auto fill = [](TimePoint at, const QString& prefix, uint64_t bytes) {
            QByteArray out;
            for (int i = 0; uint64_t(out.size()) < bytes; ++i)
                out += line(LogEntry::make(at + i, "Thoát", prefix + QString::number(i), 1, "Đã thoát"));
            return out;
        };
        const auto targets = [&file] {
            std::vector<QString> out;
            for (const auto& e : ActionLog::read(1 << 20, file)) out.push_back(e.target);
            return out;
        };

        // A week's entries worth more than half the limit: all of them stay, nothing older does.
        const QByteArray old = fill(now - 10 * 86400, "old ", ActionLog::maxBytes / 2);
        // Together with the older half this is five quarters of the limit, so the next write must
        // trim. Half the limit would cut into these entries, but at six days old they fall within
        // the week and all must stay.
        const QByteArray week = fill(now - 6 * 86400, "week ", ActionLog::maxBytes * 3 / 4);
        setContents(file, old + week);
        ::chmod(file.toLocal8Bit().constData(), 0644);
        const auto newest = LogEntry::make(now, "Dừng", "newest", 1, "Đã thoát");
        ActionLog::write(newest, file);
        QCOMPARE(contents(file), week + line(newest));
        // The file was 0644 before the write, so the mode must be right after the trimming as
        // well.
        QCOMPARE(modeOf(file), 0600u);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).size() == 1); // no temporary left

        // Only old entries: the newest half of the limit stays, cut at a line's start.
        setContents(file, fill(now - 30 * 86400, "ancient ", ActionLog::maxBytes * 3 / 2));
        const auto before = targets();
        // Called directly, so no new entry is added and the lists before and after can be
        // compared.
        ActionLog::halve(file, now);
        const auto after = targets();
        const uint64_t size = uint64_t(contents(file).size());
        // The cut moves back to the start of the line it falls in, so at least half the limit
        // stays, and at most one line more. These lines are far shorter than 1024 bytes.
        QVERIFY(size >= ActionLog::maxBytes / 2 && size < ActionLog::maxBytes / 2 + 1024);
        const QByteArray kept = contents(file);
        QVERIFY(ActionLog::decode(kept.left(kept.indexOf('\n'))).has_value()); // cut at a line's start
        // The lists run newest first, so what stays must be the beginning of the earlier list:
        // only the oldest end may go.
        QCOMPARE(after, std::vector<QString>(before.begin(), before.begin() + std::ptrdiff_t(after.size())));

        // Under the limit nothing is touched.
        ActionLog::halve(file, now);
        QCOMPARE(uint64_t(contents(file).size()), size);
    }

    void encodingRoundTripsAndLeavesOutAMissingDrop() {
        const auto plain = entry("node");
        const QByteArray text = ActionLog::encode(plain);
        QVERIFY(!text.contains("doDuoc"));
        // The fraction .75 is cut off, not rounded; rounding would give 14:05:10.
        QVERIFY(text.contains("\"thoiDiem\":\"2026-03-01T14:05:09Z\""));
        // One entry is one line in the file, so a line break inside the text would split it in
        // two.
        QVERIFY(!text.contains('\n'));
        QCOMPARE(plain.id, plain.id.toUpper());
        QCOMPARE(ActionLog::decode(text), std::optional<LogEntry>(plain));

        // A drop may be negative, when the measured use went up, and the sign has to survive the
        // round trip.
        const auto measured = entry("2 mục", MeasuredDrop{-1024, 4096});
        QVERIFY(ActionLog::encode(measured).contains("\"doDuoc\":{"));
        QCOMPARE(ActionLog::decode(ActionLog::encode(measured)), std::optional<LogEntry>(measured));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(ActionLogTest)
#include "ActionLogTest.moc"

// The settings table: the stored key names, what missing, damaged and
// typeless INI values read as, that every setting survives a write and a
// fresh read, that writes are announced and on disk at once, that a file the
// INI reader can't read whole is copied aside with every readable line kept,
// and that the file and its folders are private whatever the umask.
#include "services/Settings.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tolvane;

namespace {

using Key = Settings::Key;

// The key stored under `name` in the file.
Key keyNamed(const QString& name) {
    // The names are looked up through Qt's meta-object, so a key added to the enum is found here
    // without another list to keep. A name that no key stores ends the program through qFatal,
    // because a typing slip in a table must not pass for a test result.
    const QMetaEnum keys = QMetaEnum::fromType<Key>();
    for (int i = 0; i < keys.keyCount(); ++i)
        if (Settings::storedName(Key(keys.value(i))) == name) return Key(keys.value(i));
    qFatal("no setting is stored as %s", qPrintable(name));
}

// One key's decoded value as text, so one table covers every type.
QString decoded(const Settings& s, const QString& name) {
    // Both sides of each comparison come from the same dump, so field order and number format
    // can't make equal thresholds differ.
    auto thresholds = [](const Thresholds& t) { return QString::fromStdString(t.toJSON().dump()); };
    // There is no default case, so a compiler that checks switches can point out a key added to
    // the enum but not here. Such a key would reach the last return, whose text no row expects.
    switch (keyNamed(name)) {
    case Key::thresholds: return thresholds(s.thresholds());
    case Key::keptIDs: {
        // The IDs come from a std::set and so arrive sorted, whatever their order in the file: "b,
        // a" decodes as "a|b". An empty set gives the empty string that the "mucGiu missing" row
        // expects.
        QStringList ids;
        for (const auto& id : s.keptIDs()) ids << QString::fromStdString(id);
        return ids.join('|');
    }
    case Key::menuBarStyle: return QString::fromUtf8(MenuBarStyles::rawValue(s.menuBarStyle()));
    case Key::sendNotifications: return s.sendNotifications() ? "true" : "false";
    // Absent profile defaults have a text of their own, so a row can tell them from stored
    // thresholds that happen to equal the built-in ones.
    case Key::profileDefaults: return s.profileDefaults() ? thresholds(*s.profileDefaults()) : "none";
    case Key::accent: return s.accent();
    case Key::appearance: return s.appearance();
    case Key::welcomed: return s.welcomed() ? "true" : "false";
    case Key::settingsTab: return s.settingsTab();
    case Key::language: {
        const auto l = s.language();
        return !l ? "automatic" : *l == Language::english ? "en" : "vi";
    }
    }
    return "unknown key";
}

// Returns the permission bits alone, with the file type masked off: a private file gives 0600. A
// path that can't be read by stat gives 0, so a missing file fails every comparison made here
// instead of passing unnoticed.
unsigned modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// Finds the copies by name beside the file: for Tolvane.conf these are the files
// Tolvane.conf.bad-*. The tests count them, which also shows a copy made a second time.
QStringList setAsideCopies(const QString& file) {
    const QFileInfo info(file);
    return info.dir().entryList({info.fileName() + ".bad-*"}, QDir::Files);
}

// The rows that expect a fallback compare with this computed text, so a change to a built-in
// threshold needs no edit in the tables.
const QString defaults = QString::fromStdString(Thresholds{}.toJSON().dump());

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Numbers the files in the shared folder (s0.conf, s1.conf and so on), so no row reads what an
    // earlier one stored.
    int files = 0;

    // Without INI text just a path is returned and no file is made, which is how the tests get a
    // first start. Given text goes under a [General] header, the section whose keys QSettings
    // reads without a prefix.
    QString freshFile(const QByteArray& ini = {}) {
        const QString path = dir.filePath(QString("s%1.conf").arg(files++));
        QFile f(path);
        if (!ini.isEmpty() && f.open(QIODevice::WriteOnly)) f.write("[General]\n" + ini + "\n");
        return path;
    }

  private Q_SLOTS:
    // The file format: these names are what earlier versions wrote.
    void keysKeepTheirStoredNames() {
        const std::vector<std::pair<Key, QString>> names{
            {Key::thresholds, "nguong"},
            {Key::keptIDs, "mucGiu"},
            {Key::menuBarStyle, "kieuThanhMenu"},
            {Key::sendNotifications, "guiThongBao"},
            {Key::profileDefaults, "profileDefaults"},
            {Key::accent, "mauNhan"},
            {Key::appearance, "giaoDien"},
            {Key::welcomed, "daChao"},
            {Key::settingsTab, "tabCaiDat"},
            {Key::language, "AppleLanguages"},
        };
        // The loop below checks listed keys only. Comparing the counts makes a key newly added to
        // the enum fail here until its stored name is written down too.
        QCOMPARE(int(names.size()), QMetaEnum::fromType<Key>().keyCount());
        for (const auto& [key, name] : names) QCOMPARE(Settings::storedName(key), name);
    }

    // Each row holds one key, the raw line put in the file and the decoded text expected from it.
    // An empty line means that the file doesn't exist at all.
    void storedValuesReadWithFallbacks_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("ini"); // the line as another program or an old version left it
        QTest::addColumn<QString>("expected");
        Thresholds custom;
        // These two values have to differ from the built-in ones. Otherwise the "stored" rows
        // would also pass if the reader ignored the file and fell back.
        custom.swapRedGB = 9.5;
        custom.sessionsRed = 12;
        // The JSON sits inside a double-quoted INI value, so its own quotes need a backslash:
        // {"a":1} is stored as "{\"a\":1}" and QSettings takes the backslashes off again.
        const QByteArray customJSON = QByteArray::fromStdString(custom.toJSON().dump()).replace("\"", "\\\"");
        const QString customText = QString::fromStdString(custom.toJSON().dump());

        // Nothing stored: the built-in values.
        for (auto [key, value] :
             std::initializer_list<std::pair<const char*, QString>>{{"nguong", defaults},
                                                                    {"mucGiu", ""},
                                                                    {"kieuThanhMenu", "vongVaSwap"},
                                                                    {"guiThongBao", "true"},
                                                                    {"profileDefaults", "none"},
                                                                    {"mauNhan", "emerald"},
                                                                    {"giaoDien", "system"},
                                                                    {"daChao", "false"},
                                                                    {"tabCaiDat", "general"},
                                                                    {"AppleLanguages", "automatic"}})
            QTest::addRow("%s missing", key) << QString(key) << QByteArray() << value;

        QTest::newRow("nguong not JSON") << "nguong" << QByteArray("nguong=garbage") << defaults;
        // Valid JSON with just one field counts as damaged as a whole. The row expects the
        // complete defaults, not the one stored field merged into them.
        QTest::newRow("nguong missing fields")
            << "nguong" << QByteArray("nguong=\"{\\\"swapVangGB\\\":1}\"") << defaults;
        // An unquoted comma makes QSettings return a list of strings instead of one string, so the
        // reader meets a value of another type here, not merely bad text.
        QTest::newRow("nguong a list") << "nguong" << QByteArray("nguong=1, 2") << defaults;
        QTest::newRow("nguong stored") << "nguong"
                                       << "nguong=\"" + customJSON + "\"" << customText;
        // Damage reads differently for the two threshold keys: nguong falls back to the built-in
        // values, while profileDefaults reads as not set.
        QTest::newRow("profileDefaults damaged") << "profileDefaults" << QByteArray("profileDefaults={") << "none";
        QTest::newRow("profileDefaults stored") << "profileDefaults"
                                                << "profileDefaults=\"" + customJSON + "\"" << customText;
        // With no comma in the line QSettings returns a plain string, not a list of one. It still
        // has to come back as one kept ID.
        QTest::newRow("mucGiu one text") << "mucGiu" << QByteArray("mucGiu=app:/usr/bin/x") << "app:/usr/bin/x";
        QTest::newRow("mucGiu list") << "mucGiu" << QByteArray("mucGiu=b, a") << "a|b";
        QTest::newRow("kieuThanhMenu raw") << "kieuThanhMenu" << QByteArray("kieuThanhMenu=chiVong") << "chiVong";
        // The stored text is the raw value, such as chiVong. The C++ enumerator's name is not
        // accepted in its place and gives the default style.
        QTest::newRow("kieuThanhMenu case name")
            << "kieuThanhMenu" << QByteArray("kieuThanhMenu=ringOnly") << "vongVaSwap";
        // Raw values match with their exact case, so a spelling that differs only in capitals is
        // unknown and falls back too.
        QTest::newRow("kieuThanhMenu other case")
            << "kieuThanhMenu" << QByteArray("kieuThanhMenu=VongVaRAM") << "vongVaSwap";
        QTest::newRow("guiThongBao false text") << "guiThongBao" << QByteArray("guiThongBao=false") << "false";
        QTest::newRow("guiThongBao true text") << "guiThongBao" << QByteArray("guiThongBao=true") << "true";
        // QVariant::toBool would turn "0" into false. Here only the exact text "false" switches
        // notifications off, so a reader rewritten with toBool fails on this row.
        QTest::newRow("guiThongBao number") << "guiThongBao" << QByteArray("guiThongBao=0") << "true";
        QTest::newRow("guiThongBao other text") << "guiThongBao" << QByteArray("guiThongBao=no") << "true";
        // The same trap as the number: toBool ignores case and would read "False" as false, but
        // the setting stays on.
        QTest::newRow("guiThongBao capital") << "guiThongBao" << QByteArray("guiThongBao=False") << "true";
        QTest::newRow("daChao true text") << "daChao" << QByteArray("daChao=true") << "true";
        // The fallback is the key's own default and not a fixed answer. Unrecognised text leaves
        // daChao false, where it leaves guiThongBao true, and toBool would have called "yes" true.
        QTest::newRow("daChao other text") << "daChao" << QByteArray("daChao=yes") << "false";
        QTest::newRow("mauNhan known") << "mauNhan" << QByteArray("mauNhan=pink") << "pink";
        QTest::newRow("mauNhan unknown") << "mauNhan" << QByteArray("mauNhan=red") << "emerald";
        // A key that is present with an empty value is treated like an unknown name, not handed on
        // as an empty accent.
        QTest::newRow("mauNhan empty") << "mauNhan" << QByteArray("mauNhan=") << "emerald";
        QTest::newRow("giaoDien known") << "giaoDien" << QByteArray("giaoDien=dark") << "dark";
        QTest::newRow("giaoDien unknown") << "giaoDien" << QByteArray("giaoDien=auto") << "system";
        QTest::newRow("tabCaiDat known") << "tabCaiDat" << QByteArray("tabCaiDat=agents") << "agents";
        QTest::newRow("tabCaiDat unknown") << "tabCaiDat" << QByteArray("tabCaiDat=network") << "general";
        QTest::newRow("AppleLanguages en") << "AppleLanguages" << QByteArray("AppleLanguages=en") << "en";
        // A region suffix doesn't matter and the first entry decides, so "en-GB, vi" is English.
        QTest::newRow("AppleLanguages en region first")
            << "AppleLanguages" << QByteArray("AppleLanguages=en-GB, vi") << "en";
        QTest::newRow("AppleLanguages vi") << "AppleLanguages" << QByteArray("AppleLanguages=vi") << "vi";
        // The first entry decides here as well: "fr, en" doesn't move on to the English behind it,
        // and a language that is not English reads as Vietnamese.
        QTest::newRow("AppleLanguages other language")
            << "AppleLanguages" << QByteArray("AppleLanguages=fr, en") << "vi";
        // An empty value names no language, so it reads as automatic and not as the Vietnamese
        // given to other languages.
        QTest::newRow("AppleLanguages empty") << "AppleLanguages" << QByteArray("AppleLanguages=") << "automatic";
    }
    void storedValuesReadWithFallbacks() {
        QFETCH(QString, key);
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        Settings settings(freshFile(ini));
        QCOMPARE(decoded(settings, key), expected);
    }

    // The first instance is gone before the second opens the file, so nothing checked below can
    // come from members of the object that did the writing.
    void everySettingSurvivesAWriteAndAFreshRead() {
        const QString file = freshFile();
        Thresholds custom;
        custom.load5Red = 48.5;
        custom.sessionsYellow = 3;
        {
            Settings s(file);
            s.setThresholds(custom);
            // These IDs hold a blank, slashes, colons and a comma. Stored without quoting or
            // escaping, "a,b" would come back as the two IDs "a" and "b".
            s.setKeptIDs({"app:/opt/My App/bin", "group:docker", "a,b"});
            s.setMenuBarStyle(MenuBarStyle::ringAndRAM);
            s.setSendNotifications(false);
            s.setProfileDefaults(custom);
            s.setAccent("graphite");
            s.setAppearance("light");
            s.setWelcomed(true);
            s.setSettingsTab("thresholds");
            s.setLanguage(Language::english);
        }
        Settings s(file);
        QVERIFY(s.thresholds() == custom);
        QCOMPARE(s.keptIDs(), (std::set<std::string>{"app:/opt/My App/bin", "group:docker", "a,b"}));
        QCOMPARE(s.menuBarStyle(), MenuBarStyle::ringAndRAM);
        QCOMPARE(s.sendNotifications(), false);
        QVERIFY(s.profileDefaults() == custom);
        QCOMPARE(s.accent(), "graphite");
        QCOMPARE(s.appearance(), "light");
        QCOMPARE(s.welcomed(), true);
        QCOMPARE(s.settingsTab(), "thresholds");
        QCOMPARE(s.language(), Language::english);

        // Emptied and removed values read as nothing, not as a stale or empty entry.
        s.setKeptIDs({});
        // Passing nullopt takes the choice back. A new reader must then see no language at all,
        // not the English stored above.
        s.setLanguage(std::nullopt);
        s.setSendNotifications(true);
        Settings again(file);
        QVERIFY(again.keptIDs().empty());
        QCOMPARE(again.language(), std::nullopt);
        QCOMPARE(again.sendNotifications(), true);
    }

    void everyWriteIsAnnouncedAndOnDisk() {
        const QString file = freshFile();
        Settings s(file);
        // The spy keeps the arguments of each signal, so the loop can check which key was
        // announced as well as how often.
        QSignalSpy spy(&s, &Settings::changed);
        // The stored name is paired with the call that should write it. A setter that wrote or
        // announced another key would be caught by the comparison with keyNamed(key).
        const std::vector<std::pair<QString, std::function<void()>>> writes{
            {"nguong", [&] { s.setThresholds({}); }},
            {"mucGiu", [&] { s.setKeptIDs({"x"}); }},
            {"kieuThanhMenu", [&] { s.setMenuBarStyle(MenuBarStyle::ringOnly); }},
            {"guiThongBao", [&] { s.setSendNotifications(false); }},
            {"profileDefaults", [&] { s.setProfileDefaults({}); }},
            {"mauNhan", [&] { s.setAccent("blue"); }},
            {"giaoDien", [&] { s.setAppearance("dark"); }},
            {"daChao", [&] { s.setWelcomed(true); }},
            {"tabCaiDat", [&] { s.setSettingsTab("look"); }},
            {"AppleLanguages", [&] { s.setLanguage(Language::vietnamese); }},
        };
        for (const auto& [key, write] : writes) {
            // Cleared before each write, so a count of 1 belongs to this setter alone. A setter
            // that signalled twice or touched a second key would give 2.
            spy.clear();
            write();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).value<Key>(), keyNamed(key));
            // Another reader of the file (a second instance) sees it at once.
            QSettings other(file, QSettings::IniFormat);
            // Only the presence of the key is asked for here. Whether values come back unchanged
            // is checked by the test of the fresh read.
            QVERIFY2(other.contains(key), qPrintable(key));
        }
        // Writing the value already stored is still a write.
        spy.clear();
        // The loop has already stored "blue", so a shortcut in the setter that skips equal values
        // would leave the count at 0.
        s.setAccent("blue");
        QCOMPARE(spy.count(), 1);
    }

    // A value with an unbalanced double quote swallows the lines after it
    // (QSettings reports no error for that); a broken header is a format error.
    void damagedFileIsCopiedAsideWithItsReadableLinesKept_data() {
        // A kept entry is written as decoded() shows it, not as it stands in the file: the line
        // "mucGiu=b, a" is expected back as "mucGiu=a|b". The gone column lists keys that must no
        // longer be stored.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("kept"); // name=value as read back
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<bool>("copied");
        // The quote opened in the nguong line is never closed, so QSettings would take the three
        // lines after it as part of that value. Each of them has to be recovered, and only nguong
        // is given up.
        QTest::newRow("quote runs on to the end")
            << QByteArray("[General]\nnguong={\"broken\ndaChao=true\ngiaoDien=dark\nkieuThanhMenu=chiVong\n")
            << QStringList{"daChao=true", "giaoDien=dark", "kieuThanhMenu=chiVong"} << QStringList{"nguong"} << true;
        // One good line stands before the open quote and two after it, so recovery must neither
        // stop at the damage nor start from it.
        QTest::newRow("quote runs on between good lines")
            << QByteArray("[General]\nmauNhan=pink\nmucGiu=\"a\ndaChao=true\ntabCaiDat=agents\n")
            << QStringList{"mauNhan=pink", "daChao=true", "tabCaiDat=agents"} << QStringList{"mucGiu"} << true;
        // Only the header is broken here. No key is lost, but the file still doesn't read whole,
        // so a copy is expected all the same.
        QTest::newRow("header without its bracket")
            << QByteArray("[General\ndaChao=true\ngiaoDien=dark\n") << QStringList{"daChao=true", "giaoDien=dark"}
            << QStringList{} << true;
        // A comment, a list, escaped quotes and a second section are all ordinary INI. None of
        // them may be mistaken for damage, so this row expects no copy.
        QTest::newRow("sound file") << QByteArray("[General]\n; a note\nmauNhan=pink\nmucGiu=b, a\n"
                                                  "profileDefaults=\"{\\\"swapVangGB\\\":1}\"\n\n[Other]\nk=v\n")
                                    << QStringList{"mauNhan=pink", "mucGiu=a|b"} << QStringList{} << false;
    }
    void damagedFileIsCopiedAsideWithItsReadableLinesKept() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, gone);
        QFETCH(bool, copied);
        QTemporaryDir folder;
        const QString file = folder.filePath("Tolvane.conf");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        {
            Settings s(file);
            // The instance that finds the damage names the copy, and for a sound file the name is
            // empty. The two sides must agree in both directions.
            QCOMPARE(s.setAsideFile().isEmpty(), !copied);
            s.setSendNotifications(false); // the first write
        }
        // Counted after the first write and after the instance is gone, so a second copy made by
        // either of them would show up.
        const QStringList copies = setAsideCopies(file);
        QCOMPARE(copies.size(), copied ? 1 : 0);
        if (copied) {
            QFile copy(folder.filePath(copies.front()));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The copy holds the bytes as they were before any mending, so the value that could
            // not be kept can still be found there by hand.
            QCOMPARE(copy.readAll(), ini);
            QCOMPARE(modeOf(copy.fileName()), 0600u);
        }
        Settings again(file);
        QVERIFY(again.setAsideFile().isEmpty()); // sound after the first opening
        for (const QString& pair : kept) {
            // Everything before the first '=' is the key, and the current value is put back behind
            // it so that a failure shows the whole pair.
            const QString name = pair.section('=', 0, 0);
            QCOMPARE(name + '=' + decoded(again, name), pair);
        }
        QCOMPARE(again.sendNotifications(), false);
        const QSettings raw(file, QSettings::IniFormat);
        // This looks at the stored keys themselves. decoded() would return a fallback for a lost
        // key and so could not tell whether the damaged entry is still in the file.
        for (const QString& name : gone) QVERIFY2(!raw.contains(name), qPrintable(name));
        // The second opening has to leave the number of copies as it was, which it does only if
        // the mended file reads whole.
        QCOMPARE(setAsideCopies(file).size(), copied ? 1 : 0);
    }

    // Names QSettings spells otherwise when it writes them back (escaped,
    // trimmed, "General" in another case) read alike before and after: a
    // file that reads whole is never set aside, however often it is opened
    // and written.
    void namesQtRespellsAreNoDamage_data() {
        // Keys are given in QSettings' own form, section/key. A key of the [General] section has
        // no prefix, so mauNhan stands alone.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("section with a blank") << QByteArray("[my section]\nfoo=1\n") << "my section/foo"
                                              << "1";
        QTest::newRow("key with a blank") << QByteArray("[General]\nmy key=2\n") << "my key"
                                          << "2";
        QTest::newRow("blanks around names") << QByteArray("[ a b ]\n k x = 3\n") << "a b/k x"
                                             << "3";
        QTest::newRow("general") << QByteArray("[general]\nmauNhan=pink\n") << "mauNhan"
                                 << "pink";
        // QSettings reads [General] as the section without a name, so a section really called
        // General is written %General. Its key is then General/y and not y.
        QTest::newRow("a section named General") << QByteArray("[%General]\ny=4\n") << "General/y"
                                                 << "4";
        QTest::newRow("non-ASCII key") << QByteArray("[sec]\nkhóa=5\n") << "sec/khóa"
                                       << "5";
        QTest::newRow("slash in a section") << QByteArray("[a/b]\nk=6\n") << "a/b/k"
                                            << "6";
        // An escape needs two hex digits after the percent sign. "a%2" and "k%" don't have them,
        // so both names have to be read literally.
        QTest::newRow("percent not an escape") << QByteArray("[a%2]\nk%=7\n") << "a%2/k%"
                                               << "7";
    }
    void namesQtRespellsAreNoDamage() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir folder;
        const QString file = folder.filePath("Tolvane.conf");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        // The first opening meets the row's own spelling, the later ones meet what QSettings wrote
        // back. A comparison of raw names instead of read ones could fail only from the second
        // opening on.
        for (int opening = 0; opening < 3; ++opening) {
            Settings s(file);
            QVERIFY2(s.setAsideFile().isEmpty(), qPrintable(QString("opening %1").arg(opening)));
            s.setWelcomed(true); // QSettings writes the whole file back
        }
        QCOMPARE(setAsideCopies(file), QStringList());
        QCOMPARE(Settings::takeUntoldSetAside(file), QString());
        const QSettings raw(file, QSettings::IniFormat);
        // After three rewrites the value is still found under the same key, so leaving the file
        // alone has not cost the foreign entry either.
        QCOMPARE(raw.value(key).toString(), value);
    }

    // The user is told of a copy once, whichever opening made it; bytes that
    // were set aside before (a file that could not be mended then) are not
    // copied again.
    void aCopyIsToldOnceAndNeverMadeTwice() {
        QTemporaryDir folder;
        const QString file = folder.filePath("Tolvane.conf");
        const QByteArray damaged("[General]\nmauNhan=pink\nmucGiu=\"a\ndaChao=true\n");
        // Opening with WriteOnly empties the file first, so a later call puts back exactly the
        // same damaged bytes over the mended file.
        const auto plant = [&](const QString& name) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        };
        plant(file);
        QString copy;
        {
            Settings first(file);
            copy = first.setAsideFile();
            QVERIFY(!copy.isEmpty());
        }
        {
            Settings second(file); // the start's next reader
            // The first opening has mended the file even though it stored no setting, so this
            // reader finds nothing to set aside and has no copy to name.
            QVERIFY(second.setAsideFile().isEmpty());
            QCOMPARE(second.accent(), "pink");
        }
        // The note about the copy outlives the instance that made it and is found by the file's
        // path. Taking it also clears it, so the second call returns an empty string.
        QCOMPARE(Settings::takeUntoldSetAside(file), copy);
        QCOMPARE(Settings::takeUntoldSetAside(file), QString());

        plant(file); // the same bytes again
        {
            Settings again(file);
            QVERIFY(again.setAsideFile().isEmpty());
            // Skipping the copy must not skip the mending: daChao stands behind the open quote and
            // is still read as true.
            QCOMPARE(again.welcomed(), true);
        }
        QCOMPARE(setAsideCopies(file).size(), 1);
        QCOMPARE(Settings::takeUntoldSetAside(file), QString());
    }

    void fileAndFoldersArePrivateUnderAnyUmask() {
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // With a mask of 0 the system removes no permission bits from new files, so 0600 and 0700
        // can only come from modes the code sets itself. The mask belongs to the whole process and
        // is put back at the end.
        const mode_t savedMask = ::umask(0);
        const QString config = home.filePath(".config");
        const QString folder = home.filePath(".config/Tolvane");
        {
            Settings s; // a fresh home: every folder is ours
            QCOMPARE(modeOf(folder), 0700u);
            s.setWelcomed(true);
            QCOMPARE(modeOf(Settings::defaultFile()), 0600u);
            // A second write is needed because a replaced file starts with new permissions.
            // Setting the mode once, when the file is first made, would pass the check above and
            // fail the one below.
            s.setAccent("blue"); // QSettings writes a new file each time
            QCOMPARE(modeOf(Settings::defaultFile()), 0600u);
        }
        // The .config folder did not exist in this home, so it was created along the way and is
        // private as well.
        QCOMPARE(modeOf(config), 0700u);
        // What an older version left: ~/.config stays as the user has it.
        ::chmod(QFile::encodeName(config).constData(), 0755);
        ::chmod(QFile::encodeName(folder).constData(), 0777);
        ::chmod(QFile::encodeName(Settings::defaultFile()).constData(), 0666);
        {
            Settings s;
            // Merely opening the settings tightens the app's own folder from 0777 to 0700, before
            // anything is written.
            QCOMPARE(modeOf(folder), 0700u);
            QCOMPARE(s.welcomed(), true);
            s.setAccent("pink");
        }
        // An existing .config is shared with other programs, so its 0755 must be left alone, while
        // the file below goes from 0666 back to 0600.
        QCOMPARE(modeOf(config), 0755u);
        QCOMPARE(modeOf(Settings::defaultFile()), 0600u);
        ::umask(savedMask);
        qputenv("HOME", savedHome);
    }

    void defaultFileFollowsHome() {
        const QByteArray home = qgetenv("HOME");
        // HOME is changed while the program runs, so the path has to be worked out on each call. A
        // path remembered from an earlier test would fail here.
        qputenv("HOME", "/tmp/some-home");
        QCOMPARE(Settings::defaultFile(), "/tmp/some-home/.config/Tolvane/Tolvane.conf");
        qputenv("HOME", home);
    }
};

#include "support/AppTestMain.hpp"
// The Q_OBJECT class is defined in a .cpp, so the code moc generates for it has to be included
// after the class, as the last line does.
TOLVANE_TEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"

// The settings table: what missing, damaged and typeless INI values read as,
// that every setting survives a write and a fresh read, and that writes are
// announced and on disk at once.
#include "services/Settings.hpp"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

namespace {

// One key's decoded value as text, so one table covers every type.
QString decoded(const Settings& s, const QString& key) {
    auto thresholds = [](const Thresholds& t) { return QString::fromStdString(t.toJSON().dump()); };
    if (key == "nguong") return thresholds(s.thresholds());
    if (key == "mucGiu") {
        QStringList ids;
        for (const auto& id : s.keptIDs()) ids << QString::fromStdString(id);
        return ids.join('|');
    }
    if (key == "kieuThanhMenu") return QString::fromUtf8(MenuBarStyles::rawValue(s.menuBarStyle()));
    if (key == "guiThongBao") return s.sendNotifications() ? "true" : "false";
    if (key == "profileDefaults") return s.profileDefaults() ? thresholds(*s.profileDefaults()) : "none";
    if (key == "mauNhan") return s.accent();
    if (key == "giaoDien") return s.appearance();
    if (key == "daChao") return s.welcomed() ? "true" : "false";
    if (key == "tabCaiDat") return s.settingsTab();
    if (key == "AppleLanguages") {
        const auto l = s.language();
        return !l ? "automatic" : *l == Language::english ? "en" : "vi";
    }
    return "unknown key";
}

const QString defaults = QString::fromStdString(Thresholds{}.toJSON().dump());

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    int files = 0;

    QString freshFile(const QByteArray& ini = {}) {
        const QString path = dir.filePath(QString("s%1.conf").arg(files++));
        QFile f(path);
        if (!ini.isEmpty() && f.open(QIODevice::WriteOnly)) f.write("[General]\n" + ini + "\n");
        return path;
    }

  private Q_SLOTS:
    void storedValuesReadWithFallbacks_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("ini"); // the line as another program or an old version left it
        QTest::addColumn<QString>("expected");
        Thresholds custom;
        custom.swapRedGB = 9.5;
        custom.sessionsRed = 12;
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
        QTest::newRow("nguong missing fields")
            << "nguong" << QByteArray("nguong=\"{\\\"swapVangGB\\\":1}\"") << defaults;
        QTest::newRow("nguong a list") << "nguong" << QByteArray("nguong=1, 2") << defaults;
        QTest::newRow("nguong stored") << "nguong"
                                       << "nguong=\"" + customJSON + "\"" << customText;
        QTest::newRow("profileDefaults damaged") << "profileDefaults" << QByteArray("profileDefaults={") << "none";
        QTest::newRow("profileDefaults stored") << "profileDefaults"
                                                << "profileDefaults=\"" + customJSON + "\"" << customText;
        QTest::newRow("mucGiu one text") << "mucGiu" << QByteArray("mucGiu=app:/usr/bin/x") << "app:/usr/bin/x";
        QTest::newRow("mucGiu list") << "mucGiu" << QByteArray("mucGiu=b, a") << "a|b";
        QTest::newRow("kieuThanhMenu raw") << "kieuThanhMenu" << QByteArray("kieuThanhMenu=chiVong") << "chiVong";
        QTest::newRow("kieuThanhMenu case name")
            << "kieuThanhMenu" << QByteArray("kieuThanhMenu=ringOnly") << "vongVaSwap";
        QTest::newRow("kieuThanhMenu other case")
            << "kieuThanhMenu" << QByteArray("kieuThanhMenu=VongVaRAM") << "vongVaSwap";
        QTest::newRow("guiThongBao false text") << "guiThongBao" << QByteArray("guiThongBao=false") << "false";
        QTest::newRow("guiThongBao true text") << "guiThongBao" << QByteArray("guiThongBao=true") << "true";
        QTest::newRow("guiThongBao number") << "guiThongBao" << QByteArray("guiThongBao=0") << "true";
        QTest::newRow("guiThongBao other text") << "guiThongBao" << QByteArray("guiThongBao=no") << "true";
        QTest::newRow("guiThongBao capital") << "guiThongBao" << QByteArray("guiThongBao=False") << "true";
        QTest::newRow("daChao true text") << "daChao" << QByteArray("daChao=true") << "true";
        QTest::newRow("daChao other text") << "daChao" << QByteArray("daChao=yes") << "false";
        QTest::newRow("mauNhan known") << "mauNhan" << QByteArray("mauNhan=pink") << "pink";
        QTest::newRow("mauNhan unknown") << "mauNhan" << QByteArray("mauNhan=red") << "emerald";
        QTest::newRow("mauNhan empty") << "mauNhan" << QByteArray("mauNhan=") << "emerald";
        QTest::newRow("giaoDien known") << "giaoDien" << QByteArray("giaoDien=dark") << "dark";
        QTest::newRow("giaoDien unknown") << "giaoDien" << QByteArray("giaoDien=auto") << "system";
        QTest::newRow("tabCaiDat known") << "tabCaiDat" << QByteArray("tabCaiDat=agents") << "agents";
        QTest::newRow("tabCaiDat unknown") << "tabCaiDat" << QByteArray("tabCaiDat=network") << "general";
        QTest::newRow("AppleLanguages en") << "AppleLanguages" << QByteArray("AppleLanguages=en") << "en";
        QTest::newRow("AppleLanguages en region first")
            << "AppleLanguages" << QByteArray("AppleLanguages=en-GB, vi") << "en";
        QTest::newRow("AppleLanguages vi") << "AppleLanguages" << QByteArray("AppleLanguages=vi") << "vi";
        QTest::newRow("AppleLanguages other language")
            << "AppleLanguages" << QByteArray("AppleLanguages=fr, en") << "vi";
        QTest::newRow("AppleLanguages empty") << "AppleLanguages" << QByteArray("AppleLanguages=") << "automatic";
    }
    void storedValuesReadWithFallbacks() {
        QFETCH(QString, key);
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        Settings settings(freshFile(ini));
        QCOMPARE(decoded(settings, key), expected);
    }

    void everySettingSurvivesAWriteAndAFreshRead() {
        const QString file = freshFile();
        Thresholds custom;
        custom.load5Red = 48.5;
        custom.sessionsYellow = 3;
        {
            Settings s(file);
            s.setThresholds(custom);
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
        QSignalSpy spy(&s, &Settings::changed);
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
            spy.clear();
            write();
            QCOMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(0).toString(), key);
            // Another reader of the file (a second instance) sees it at once.
            QSettings other(file, QSettings::IniFormat);
            QVERIFY2(other.contains(key), qPrintable(key));
        }
        // Writing the value already stored is still a write.
        spy.clear();
        s.setAccent("blue");
        QCOMPARE(spy.count(), 1);
    }

    void defaultFileFollowsHome() {
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", "/tmp/some-home");
        QCOMPARE(Settings::defaultFile(), "/tmp/some-home/.config/Tolvane/Tolvane.conf");
        qputenv("HOME", home);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(SettingsTest)
#include "SettingsTest.moc"

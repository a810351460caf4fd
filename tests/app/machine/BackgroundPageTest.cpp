// The background items page over fixture autostart entries and systemd units
// (the user's under a temporary HOME, the system's under a fixture root):
// sections per scope with empty ones hidden, the rows' titles, subtitles,
// icons and pills, dividers between rows, a fresh read on each showing with
// the previous list shown while it runs, reading and empty lines, and the
// startup-settings command with its error line when nothing can open.
#include "support/HeldGate.hpp"
#include "support/PagesTestSupport.hpp"

#include "inventory/BackgroundItemReader.hpp"
#include "machine/BackgroundItemRow.hpp"
#include "machine/BackgroundPage.hpp"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

struct Shown {
    QString title, subtitle;
    bool icon, gear, runAtLoad, keepAlive;
    bool operator==(const Shown&) const = default;
};

// The shown sections: title → rows top to bottom.
QList<std::pair<QString, QList<Shown>>> sectionsOf(QWidget& page) {
    QList<std::pair<QString, QList<Shown>>> out;
    for (QWidget* section : page.findChildren<QWidget*>("backgroundScope")) {
        if (!section->isVisibleTo(&page)) continue;
        QList<Shown> rows;
        for (auto* row : section->findChildren<BackgroundItemRow*>()) {
            auto* subtitle = row->findChild<QLabel*>("itemSubtitle");
            rows << Shown{
                row->findChild<QLabel*>("itemTitle")->text(),
                // Whole: the shown text is cut to the width the row has at the time.
                subtitle ? subtitle->property("program").toString() + "|" + subtitle->property("fullText").toString()
                         : QString(),
                row->findChild<QLabel*>("itemIcon") != nullptr, row->findChild<QWidget*>("gearTile") != nullptr,
                row->findChild<QWidget*>("pillRunAtLoad") != nullptr,
                row->findChild<QWidget*>("pillKeepAlive") != nullptr};
        }
        out.push_back({section->property("scope").toString(), rows});
    }
    return out;
}

} // namespace

class BackgroundPageTest : public QObject {
    Q_OBJECT
    Harness h_;
    QTemporaryDir root_;
    std::shared_ptr<bool> empty_ = std::make_shared<bool>(false);
    // Holds a read before it looks at the files.
    std::shared_ptr<HeldGate> gate_ = std::make_shared<HeldGate>();

  private Q_SLOTS:
    void initTestCase() {
        const QString home = h_.home.path();
        QImage icon(28, 28, QImage::Format_ARGB32);
        icon.fill(Qt::darkCyan);
        QDir().mkpath(home + "/icons");
        QVERIFY(icon.save(home + "/icons/sync.png"));
        // The user's: an entry with a name and an icon, a disabled one, an enabled unit that always restarts.
        writeFile(home + "/.config/autostart/example-sync.desktop",
                  "[Desktop Entry]\nType=Application\nName=Example Sync\nIcon=" + (home + "/icons/sync.png").toUtf8() +
                      "\nExec=/opt/example/sync --background\n");
        writeFile(home + "/.config/autostart/ssh-agent.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
        writeFile(home + "/.config/systemd/user/com.example.sync.agent.service",
                  "[Unit]\nDescription=sync\n[Service]\nExecStart=/usr/local/bin/sync-agent --watch\nRestart=always\n");
        QDir().mkpath(home + "/.config/systemd/user/default.target.wants");
        QVERIFY(QFile::link(home + "/.config/systemd/user/com.example.sync.agent.service",
                            home + "/.config/systemd/user/default.target.wants/com.example.sync.agent.service"));
        // The system's: one unit restarted on failure, not enabled. Nothing for all users.
        writeFile(root_.path() + "/etc/systemd/system/org.example.backup.agent.service",
                  "[Service]\nExecStart=-/usr/sbin/backupd\nRestart=on-failure\n");
        h_.make(false, [root = root_.path().toStdString(), empty = empty_, gate = gate_](Monitor::Sources& s) {
            s.readBackgroundItems = [root, empty, gate] {
                gate->pass();
                if (*empty) return std::vector<BackgroundItem>{};
                return BackgroundItemReader::readAll(platform::Root(root));
            };
        });
    }

    void fixtureRows() {
        BackgroundPage page(*h_.monitor);
        page.resize(760, 560);
        page.show();
        QTRY_COMPARE(sectionsOf(page).size(), 2);
        const auto sections = sectionsOf(page);
        QCOMPARE(sections[0].first, "Của bạn");
        QCOMPARE(sections[0].second, (QList<Shown>{
                                         {"Example Sync Agent", "/usr/local/bin/sync-agent|com.example.sync.agent",
                                          false, true, true, true},
                                         {"Example Sync", "/opt/example/sync|example-sync", true, false, true, false},
                                         {"ssh-agent", QString(), false, true, false, false},
                                     }));
        QCOMPARE(sections[1].first, "Dịch vụ hệ thống (root)");
        QCOMPARE(sections[1].second,
                 (QList<Shown>{{"Example Backup Agent", "/usr/sbin/backupd|org.example.backup.agent", false, true,
                                false, true}}));

        // Counts under the titles; dividers only between rows.
        QWidget* user = nullptr;
        for (QWidget* s : page.findChildren<QWidget*>("backgroundScope"))
            if (s->isVisibleTo(&page) && s->property("scope") == "Của bạn") user = s;
        QVERIFY(user);
        QStringList texts;
        for (QLabel* l : user->findChildren<QLabel*>()) texts << l->text();
        QVERIFY(texts.contains("3 mục"));
        QCOMPARE(user->findChildren<QFrame*>("rowDivider").size(), 2);
        // Both pills, "Khi được nạp" first.
        auto* both = user->findChildren<BackgroundItemRow*>().front();
        QVERIFY(both->findChild<QWidget*>("pillRunAtLoad")->x() < both->findChild<QWidget*>("pillKeepAlive")->x());
        QVERIFY(pictures(page, "background-items"));
    }

    // Each showing reads again; the previous list shows until the new one comes.
    void freshReadOnShow() {
        BackgroundPage page(*h_.monitor);
        QSignalSpy read(h_.monitor.get(), &Monitor::backgroundItemsChanged);
        page.show();
        QVERIFY(read.wait(10000));
        QTRY_COMPARE(sectionsOf(page).size(), 2);
        const auto before = sectionsOf(page);
        page.hide();
        *empty_ = true;
        {
            HeldGate::Hold hold(gate_);
            read.clear();
            page.show();
            QTRY_COMPARE(gate_->waiting(), 1);
            QCoreApplication::processEvents();
            QCOMPARE(read.size(), 0);
            QCOMPARE(sectionsOf(page), before);
        }
        // Nothing found: the notice with its button, and a line that says so.
        QTRY_COMPARE(sectionsOf(page).size(), 0);
        QCOMPARE(read.size(), 1);
        QVERIFY(shown<QWidget>(page, "backgroundNotice"));
        QVERIFY(shown<QPushButton>(page, "openStartupSettings"));
        QTRY_VERIFY(shown<QLabel>(page, "backgroundEmpty"));
        QVERIFY(!shown<QLabel>(page, "backgroundReading"));
        *empty_ = false;
    }

    // A page whose first read has not come back says it is reading, not that nothing is there.
    void readingBeforeTheFirstList() {
        *empty_ = true;
        QSignalSpy read(h_.monitor.get(), &Monitor::backgroundItemsChanged);
        h_.monitor->readBackgroundItems();
        QVERIFY(read.wait(10000));
        QVERIFY(h_.monitor->backgroundItems().empty());
        {
            HeldGate::Hold hold(gate_);
            BackgroundPage page(*h_.monitor);
            page.show();
            QTRY_COMPARE(gate_->waiting(), 1);
            QVERIFY(shown<QLabel>(page, "backgroundReading"));
            QCOMPARE(shown<QLabel>(page, "backgroundReading")->text(), "Đang đọc…");
            QVERIFY(!shown<QLabel>(page, "backgroundEmpty"));
        }
        *empty_ = false;
    }

    // No startup-settings program and nothing that opens folders: a visible error line.
    void openStartupSettingsWithNoHandler() {
        BackgroundPage page(*h_.monitor);
        page.resize(760, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!shown<QLabel>(page, "openStartupError"));
        QTemporaryDir bin;
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        shown<QPushButton>(page, "openStartupSettings")->click();
        qputenv("PATH", path);
        QTRY_VERIFY(shown<QLabel>(page, "openStartupError"));
        QCOMPARE(shown<QLabel>(page, "openStartupError")->text(), RevealInFileManager::failureText());
        QVERIFY(pictures(page, "background-open-error"));
    }

    void startupSettingsCommand_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("command");
        QTest::newRow("KDE") << "KDE" << QStringList{"systemsettings", "gnome-session-properties"}
                             << QStringList{"systemsettings", "kcm_autostart"};
        QTest::newRow("KDE without its settings")
            << "KDE" << QStringList{"gnome-session-properties"} << QStringList{"gnome-session-properties"};
        QTest::newRow("GNOME") << "ubuntu:GNOME" << QStringList{"systemsettings", "gnome-session-properties"}
                               << QStringList{"gnome-session-properties"};
        QTest::newRow("none") << "GNOME" << QStringList{} << QStringList{};
    }
    void startupSettingsCommand() {
        QFETCH(QString, desktop);
        QFETCH(QStringList, installed);
        QFETCH(QStringList, command);
        QTemporaryDir bin;
        for (const QString& name : installed) {
            QFile f(bin.path() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        const QByteArray was = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("PATH", bin.path().toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", desktop.toUtf8());
        QStringList got = BackgroundPage::startupSettingsCommand();
        qputenv("PATH", path);
        qputenv("XDG_CURRENT_DESKTOP", was);
        if (!got.isEmpty()) got.front() = QFileInfo(got.front()).fileName();
        QCOMPARE(got, command);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(BackgroundPageTest)
#include "BackgroundPageTest.moc"

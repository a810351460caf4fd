// Readable names made from reverse-domain labels, what a row shows of its
// item, and the disk page's group order.
#include "machine/BackgroundItemRow.hpp"
#include "machine/DiskPage.hpp"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

// Checks static functions of the row and the disk page by plain value, so no page or row widget is
// built. Label cases run as a data table, one call per row. The record and group tests instead
// build their items by hand and compare the results, and the record test changes one item step by
// step, so its blocks depend on their order.
class BackgroundItemRowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void displayName_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << "com.example.Sync"
                           << "Example Sync";
        // A piece equal to the one before it is shown once.
        QTest::newRow("2") << "com.example.example"
                           << "Example";
        QTest::newRow("3") << "org.example.backup.agent"
                           << "Example Backup Agent";
        // A piece that begins with the one before it takes its place: "example" gives way to
        // "ExampleUpdater", whose inner capitals stay.
        QTest::newRow("4") << "com.example.ExampleUpdater.wake"
                           << "ExampleUpdater Wake";
        // The first piece is not dropped blindly: "local" stays, while "com", "org" and "de" go.
        QTest::newRow("5") << "local.tool.server"
                           << "Local Tool Server";
        // The leading piece is matched whatever its case.
        QTest::newRow("6") << "COM.Example.Tool"
                           << "Example Tool";
        // Only the leading piece goes, so "vn" in second place is kept as a word.
        QTest::newRow("7") << "de.vn.tool"
                           << "Vn Tool";
        // With a single piece there is nothing to split, and the label comes back without even a
        // capital.
        QTest::newRow("one piece") << "ssh-agent"
                                   << "ssh-agent";
        // One piece is left once the empty ones are gone, so the whole label is returned, dots
        // included.
        QTest::newRow("empty pieces, one left") << ".ssh-agent."
                                                << ".ssh-agent.";
        QTest::newRow("empty pieces dropped") << "com..example..Sync"
                                              << "Example Sync";
    }
    void displayName() {
        QFETCH(QString, label);
        QFETCH(QString, name);
        QCOMPARE(BackgroundItemRow::displayName(label), name);
    }

    // The row shows the name and icon the reader brought along and never
    // opens the description again: the file on disk may say otherwise.
    void shownComesFromTheRecord() {
        QTemporaryDir dir;
        const QString file = dir.filePath("example-sync.desktop");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Desktop Entry]\nType=Application\nName=On Disk\nIcon=disk-icon\n");
        f.close();
        BackgroundItem item;
        item.label = "example-sync";
        item.program = "/opt/example/sync";
        // Points at a real, readable entry, so a row that opened it would show "On Disk" and fail
        // the comparisons below.
        item.file = file.toStdString();
        item.name = "Example Sync";
        item.icon = "/opt/example/sync.png";
        auto s = BackgroundItemRow::shown(item);
        QCOMPARE(s.title, QString("Example Sync"));
        QCOMPARE(s.subtitle, QString("example-sync"));
        QCOMPARE(s.icon, QString("/opt/example/sync.png"));

        // No name (an entry without one, or a unit): the label made readable, and the gear.
        item.name.reset();
        item.icon.reset();
        item.label = "com.example.sync.agent";
        s = BackgroundItemRow::shown(item);
        QCOMPARE(s.title, QString("Example Sync Agent"));
        QCOMPARE(s.subtitle, QString("com.example.sync.agent"));
        QVERIFY(s.icon.isEmpty());

        // A title that is the label itself: the program goes below it.
        item.label = "ssh-agent";
        item.name = "ssh-agent";
        // The program is still the one set at the top; it becomes the subtitle because the label
        // would only repeat the title.
        s = BackgroundItemRow::shown(item);
        QCOMPARE(s.title, QString("ssh-agent"));
        QCOMPARE(s.subtitle, QString("/opt/example/sync"));
    }

    void diskGroupsSortBySizeKeepingCatalogOrder() {
        // An empty `bytes` stands for an item without a size, which is not the same as a size of
        // 0.
        auto item = [](std::string name, DiskItem::Kind kind, std::optional<uint64_t> bytes) {
            DiskItem d;
            d.name = std::move(name);
            d.kind = kind;
            d.bytes = bytes;
            return d;
        };
        const std::vector<DiskItem> items = {
            item("none1", DiskItem::Kind::safe, {}), item("two", DiskItem::Kind::safe, 2),
            item("other", DiskItem::Kind::review, 9), item("none2", DiskItem::Kind::safe, {}),
            item("five", DiskItem::Kind::safe, 5)};
        QStringList names;
        for (const DiskItem& d : DiskPage::group(items, DiskItem::Kind::safe)) names << QString::fromStdString(d.name);
        // Of the safe items, 5 comes before 2, then the two without size in the order given.
        // "other" has the largest size, 9, but is left out for its kind.
        QCOMPARE(names, (QStringList{"five", "two", "none1", "none2"}));
        // A running scan wins over the time of an earlier one.
        QCOMPARE(DiskPage::status(true, 1.0), QString("Đang quét…"));
        QCOMPARE(DiskPage::status(false, std::nullopt), QString("Chưa quét"));
        // Only the start is compared, so the way the time is written is left open.
        QVERIFY(DiskPage::status(false, 1'800'000'000.0).startsWith("Quét lúc "));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(BackgroundItemRowTest)
#include "BackgroundItemRowTest.moc"

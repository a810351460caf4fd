// Readable names made from reverse-domain labels, and the disk page's group order.
#include "machine/BackgroundItemRow.hpp"
#include "machine/DiskPage.hpp"

#include <QTest>

using namespace tolvane;

class BackgroundItemRowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void displayName_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("1") << "com.example.Sync"
                           << "Example Sync";
        QTest::newRow("2") << "com.example.example"
                           << "Example";
        QTest::newRow("3") << "org.example.backup.agent"
                           << "Example Backup Agent";
        QTest::newRow("4") << "com.example.ExampleUpdater.wake"
                           << "ExampleUpdater Wake";
        QTest::newRow("5") << "local.tool.server"
                           << "Local Tool Server";
        QTest::newRow("6") << "COM.Example.Tool"
                           << "Example Tool";
        QTest::newRow("7") << "de.vn.tool"
                           << "Vn Tool";
        QTest::newRow("one piece") << "ssh-agent"
                                   << "ssh-agent";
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

    void diskGroupsSortBySizeKeepingCatalogOrder() {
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
        QCOMPARE(names, (QStringList{"five", "two", "none1", "none2"}));
        QCOMPARE(DiskPage::status(true, 1.0), QString("Đang quét…"));
        QCOMPARE(DiskPage::status(false, std::nullopt), QString("Chưa quét"));
        QVERIFY(DiskPage::status(false, 1'800'000'000.0).startsWith("Quét lúc "));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(BackgroundItemRowTest)
#include "BackgroundItemRowTest.moc"

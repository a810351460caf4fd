// The background items page's rules without widgets: what stands in for an
// empty list before and after the first reading, and the items grouped by
// scope in the page's order, empty scopes left out, each keeping the order
// read.
#include "machine/BackgroundModel.hpp"

#include <QtTest>

using namespace tolvane;
using namespace tolvane::BackgroundModel;

namespace {

using Scope = BackgroundItem::Scope;

BackgroundItem item(const std::string& label, Scope scope) {
    BackgroundItem i;
    i.label = label;
    i.scope = scope;
    i.file = "/x/" + label;
    return i;
}

// "scope:label,label" per group.
QStringList shape(const std::vector<Group>& groups) {
    QStringList out;
    for (const auto& g : groups) {
        QStringList labels;
        for (const auto& i : g.items) labels << QString::fromStdString(i.label);
        out << QString::number(int(g.scope)) + ":" + labels.join(',');
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<BackgroundItem>)
Q_DECLARE_METATYPE(BackgroundModel::Placeholder)

class BackgroundModelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void placeholder_data() {
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("anyItem");
        QTest::addColumn<Placeholder>("shown");
        QTest::newRow("first reading running") << true << false << Placeholder::reading;
        QTest::newRow("read, nothing found") << false << false << Placeholder::empty;
        QTest::newRow("items found") << false << true << Placeholder::none;
        // Items handed in before the page heard of a reading still show as a list.
        QTest::newRow("items while reading") << true << true << Placeholder::none;
    }
    void placeholder() {
        QFETCH(bool, reading);
        QFETCH(bool, anyItem);
        QFETCH(Placeholder, shown);
        const std::vector<BackgroundItem> items =
            anyItem ? std::vector<BackgroundItem>{item("a", Scope::system)} : std::vector<BackgroundItem>{};
        QCOMPARE(BackgroundModel::placeholder(items, reading), shown);
    }

    void groupsByScope_data() {
        QTest::addColumn<std::vector<BackgroundItem>>("items");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("none") << std::vector<BackgroundItem>{} << QStringList{};
        QTest::newRow("scopes in the page's order, items in the order read")
            << std::vector<BackgroundItem>{item("sys1", Scope::system), item("all1", Scope::allUsers),
                                           item("me2", Scope::currentUser), item("sys2", Scope::system),
                                           item("me1", Scope::currentUser)}
            << QStringList{"0:me2,me1", "1:all1", "2:sys1,sys2"};
        QTest::newRow("an empty scope is left out")
            << std::vector<BackgroundItem>{item("sys", Scope::system), item("me", Scope::currentUser)}
            << QStringList{"0:me", "2:sys"};
    }
    void groupsByScope() {
        QFETCH(std::vector<BackgroundItem>, items);
        QFETCH(QStringList, groups);
        QCOMPARE(shape(BackgroundModel::groups(items)), groups);
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(BackgroundModelTest)
#include "BackgroundModelTest.moc"

// The disk page over a small fixture home: the first showing starts a scan,
// the scan row and the sizes while it runs (held at a gate) and after it,
// groups sorted by the measured sizes, items without size that cannot be
// revealed, no second scan on a later visit, and a rescan from the button
// that keeps the previous sizes until it ends.
#include "support/HeldGate.hpp"
#include "support/PagesTestSupport.hpp"

#include "machine/DiskPage.hpp"
#include "services/RevealInFileManager.hpp"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace tolvane;
using namespace tolvane::pagestest;

namespace {

void writeFile(const QString& path, qint64 bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

struct Row {
    QString name, size;
    bool secondary, revealable;
};

// The shown rows of the group titled `title`, top to bottom.
QList<Row> rows(QWidget& page, const QString& title) {
    QList<Row> out;
    for (QWidget* group : page.findChildren<QWidget*>("diskGroup")) {
        if (!group->isVisibleTo(&page)) continue;
        bool titled = false;
        for (QLabel* l : group->findChildren<QLabel*>())
            if (l->text() == title) titled = true;
        if (!titled) continue;
        for (QWidget* row : group->findChildren<QWidget*>("diskItem")) {
            auto* size = row->findChild<QLabel*>("diskSize");
            out << Row{row->findChildren<QLabel*>().front()->text(), size->text(), size->property("secondary").toBool(),
                       row->findChild<QToolButton*>("revealButton")->isEnabled()};
        }
    }
    return out;
}

// The size shown for the item `name` of the group titled `title`.
QString sizeOf(QWidget& page, const QString& title, const QString& name) {
    for (const Row& row : rows(page, title))
        if (row.name == name) return row.size;
    return {};
}

// Every label text of the shown group titled `title`.
QStringList groupTexts(QWidget& page, const QString& title) {
    for (QWidget* group : page.findChildren<QWidget*>("diskGroup")) {
        if (!group->isVisibleTo(&page)) continue;
        QStringList texts;
        for (QLabel* l : group->findChildren<QLabel*>()) texts << l->text();
        if (texts.contains(title)) return texts;
    }
    return {};
}

// Empty while a rebuilt row waits to be shown.
QString scanStatus(QWidget& page) {
    auto* label = shown<QLabel>(page, "scanStatus");
    return label ? label->text() : QString();
}

} // namespace

class DiskPageTest : public QObject {
    Q_OBJECT
    Harness h_;
    // Holds a scan before it measures the pip cache, the third catalog folder.
    std::shared_ptr<HeldGate> gate_ = std::make_shared<HeldGate>();

  private Q_SLOTS:
    void initTestCase() {
        // The catalog takes its folders from the home of the first Monitor.
        const QString home = h_.home.path();
        writeFile(home + "/.cache/pip/wheels/a.whl", 3 * MiB);
        writeFile(home + "/.npm/_cacache/index", 5 * MiB);
        writeFile(home + "/.cache/uv/small", 100 * 1024);
        writeFile(home + "/Downloads/film.mp4", 2 * MiB);
        h_.make(false, [gate = gate_, pip = (home + "/.cache/pip").toStdString()](Monitor::Sources& s) {
            s.measureDiskItem = [gate, pip](const std::string& path, const DiskScanner::StopTest& shouldStop) {
                if (path == pip) gate->pass();
                return DiskScanner::measureSize(path, shouldStop);
            };
        });
    }

    void scanOnFirstShowOnly() {
        DiskPage page(*h_.monitor);
        page.resize(720, 900);
        QCOMPARE(scanStatus(page), "Chưa quét");
        QCOMPARE(shown<QPushButton>(page, "scanButton")->text(), "Quét");
        QCOMPARE(shown<QLabel>(page, "diskUsed")->text(), "Đã dùng 60 %");
        QVERIFY(!shown<QLabel>(page, "diskReserved"));
        // Before the first scan a folder is not yet measured, not missing.
        QCOMPARE(sizeOf(page, "Dữ liệu cần tự xem", "Tải về"), "Chưa đo");
        QVERIFY(!h_.monitor->scanningDisk());

        {
            HeldGate::Hold hold(gate_);
            page.show();
            QVERIFY(h_.monitor->scanningDisk());
            QTRY_COMPARE(gate_->waiting(), 1);
            // The folders before the gate are measured and shown; the rest wait with "…".
            QTRY_COMPARE(sizeOf(page, "Cache có thể tạo lại", "Cache npm"), "5 MB");
            QCOMPARE(scanStatus(page), "Đang quét…");
            QCOMPARE(shown<QPushButton>(page, "scanButton")->text(), "Quét");
            QVERIFY(!shown<QPushButton>(page, "scanButton")->isEnabled());
            QVERIFY(shown<QWidget>(page, "scanSpinner"));
            const QList<Row> safe = rows(page, "Cache có thể tạo lại");
            QCOMPARE(safe[0].name, "Cache npm");
            QVERIFY(!safe[0].secondary && safe[0].revealable);
            // Measured as missing, but the scan still runs; then unmeasured.
            QCOMPARE(safe[1].name, "Cache ccache");
            QCOMPARE(safe[2].name, "Cache pip");
            for (const Row& row : safe.mid(1)) {
                QCOMPARE(row.size, "…");
                QVERIFY(row.secondary && !row.revealable);
            }
            QCOMPARE(sizeOf(page, "Dữ liệu cần tự xem", "Tải về"), "…");
            QVERIFY(groupTexts(page, "Cache có thể tạo lại").contains("Tổng 5 MB"));
            QVERIFY(groupTexts(page, "Dữ liệu cần tự xem").filter("Tổng").isEmpty());
            QVERIFY(pictures(page, "disk-scanning"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(h_.monitor->lastDiskScan().has_value(), 30000);
        QTRY_VERIFY(scanStatus(page).startsWith("Quét lúc "));
        QCOMPARE(shown<QPushButton>(page, "scanButton")->text(), "Quét lại");
        QVERIFY(shown<QPushButton>(page, "scanButton")->isEnabled());
        QVERIFY(!shown<QWidget>(page, "scanSpinner"));

        // Largest first; the missing folders after, in catalog order, unread and not revealable.
        const QList<Row> safe = rows(page, "Cache có thể tạo lại");
        QVERIFY(safe.size() >= 4);
        QCOMPARE(safe[0].name, "Cache npm");
        QCOMPARE(safe[1].name, "Cache pip");
        QCOMPARE(safe[2].name, "Cache uv");
        QCOMPARE(safe[0].size, "5 MB");
        QVERIFY(!safe[0].secondary && safe[0].revealable);
        QVERIFY(safe[2].secondary); // below 1 MiB
        QCOMPARE(safe[3].name, "Cache ccache");
        QCOMPARE(safe[3].size, "Không có hoặc không đọc được");
        QVERIFY(safe[3].secondary && !safe[3].revealable);
        const QList<Row> inApp = rows(page, "Dữ liệu cần tự xem");
        QCOMPARE(inApp.front().name, "Tải về");
        QCOMPARE(inApp.front().size, "2 MB");
        // The total of a group with sizes under its title.
        QVERIFY(groupTexts(page, "Dữ liệu cần tự xem").contains("Tổng 2 MB"));
        QVERIFY(pictures(page, "disk-scanned"));

        // Nothing here opens folders (no file manager, no URL handler): a visible error line.
        QVERIFY(!shown<QLabel>(page, "revealError"));
        for (QWidget* row : page.findChildren<QWidget*>("diskItem"))
            if (row->isVisibleTo(&page) && row->findChildren<QLabel*>().front()->text() == "Cache npm")
                row->findChild<QToolButton*>("revealButton")->click();
        QTRY_VERIFY(shown<QLabel>(page, "revealError"));
        QCOMPARE(shown<QLabel>(page, "revealError")->text(), RevealInFileManager::failureText());
        QVERIFY(pictures(page, "disk-reveal-error"));

        // A later visit starts no scan.
        page.hide();
        page.show();
        QVERIFY(!h_.monitor->scanningDisk());
        DiskPage again(*h_.monitor);
        again.show();
        QVERIFY(!h_.monitor->scanningDisk());

        // The scan button starts a rescan, which rebuilds the row it sits in
        // and keeps the previous sizes until it ends.
        {
            HeldGate::Hold hold(gate_);
            shown<QPushButton>(page, "scanButton")->click();
            QVERIFY(h_.monitor->scanningDisk());
            QTRY_COMPARE(gate_->waiting(), 1);
            QTRY_COMPARE(scanStatus(page), "Đang quét…");
            QCOMPARE(shown<QPushButton>(page, "scanButton")->text(), "Quét lại");
            QVERIFY(!shown<QPushButton>(page, "scanButton")->isEnabled());
            QCOMPARE(sizeOf(page, "Cache có thể tạo lại", "Cache pip"), "3 MB");
            QCOMPARE(sizeOf(page, "Dữ liệu cần tự xem", "Tải về"), "2 MB");
            QCOMPARE(sizeOf(page, "Cache có thể tạo lại", "Cache ccache"), "…");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!h_.monitor->scanningDisk(), 30000);
        QTRY_VERIFY(scanStatus(page).startsWith("Quét lúc "));
        QVERIFY(shown<QPushButton>(page, "scanButton")->isEnabled());
        QCOMPARE(sizeOf(page, "Cache có thể tạo lại", "Cache ccache"), "Không có hoặc không đọc được");
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(DiskPageTest)
#include "DiskPageTest.moc"

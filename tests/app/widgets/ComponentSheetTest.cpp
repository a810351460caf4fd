// One sheet with every shared view at sample values, grabbed in the light and
// the dark palette to build/screens/components-{light,dark}.png for review,
// and checked for clipped texts.
#include "widgets/AreaChart.hpp"
#include "widgets/BudgetBar.hpp"
#include "widgets/CandidateIcon.hpp"
#include "widgets/Card.hpp"
#include "widgets/CategoryColours.hpp"
#include "widgets/GroupIcon.hpp"
#include "widgets/HealthRing.hpp"
#include "widgets/IconApp.hpp"
#include "widgets/MenuBarIcon.hpp"
#include "widgets/MetricCard.hpp"
#include "widgets/PageContainer.hpp"
#include "widgets/SectionTitle.hpp"
#include "widgets/StatBox.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"
#include "ByteSizes.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

namespace {

using test::MiB, test::GiB;

// Asks for each colour in the given appearance explicitly, because the application's palette is
// still the previous one when this runs.
QPalette paletteFor(Theme::Appearance a) {
    QPalette p;
    const auto c = [a](const char* name) { return Theme::colour(name, a); };
    p.setColor(QPalette::Window, c("windowBackground"));
    p.setColor(QPalette::Base, c("cardBackground"));
    p.setColor(QPalette::AlternateBase, c("windowBackground"));
    p.setColor(QPalette::Button, c("cardBackground"));
    // The theme's text colour may be translucent; the palette gets it fully opaque.
    QColor text = c("primaryText");
    text.setAlpha(255);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, text);
    return p;
}

// The layout takes the widgets over as children of the new row, so callers can pass them straight
// from `new`. The stretch at the end takes up the spare width and keeps them together at the
// leading side.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12) {
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : widgets) layout->addWidget(child);
    layout->addStretch();
    return w;
}

// The label carries only a pixmap and no text, so the clipping check in grabLightAndDark passes
// over it.
QLabel* ring(double ratio, const QColor& colour, int size) {
    auto* l = new QLabel;
    l->setPixmap(MenuBarIcon::ring(ratio, colour, size, 2.0));
    return l;
}

// Builds the whole page, which has no parent, so the caller owns it. The colours here are fetched
// without naming an appearance, so the application's palette has to be set before the call and a
// new sheet built for each palette.
QWidget* sheet(const QString& desktopEntry) {
    auto* page = new PageContainer;
    page->resize(960, 820);

    page->addSection(new SectionTitle("Thành phần dùng chung", "mẫu, không phải số thật"));
    page->addSection(row({new StatBox("Bộ nhớ đã dùng", "11,2 GB", Theme::colour("orange")),
                          new StatBox("Swap", "2,4 GB", Theme::colour("teal"), "vào ra 120 MB/phút"),
                          new StatBox("Ổ trống", "38 GB", Theme::colour("primaryText"), "trên 512 GB")}));

    auto* icons = new QWidget;
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    for (WorkCategory c : WorkCategories::all) iconRow->addWidget(new GroupIcon(c, 28));
    iconRow->addSpacing(12);
    // An empty ring at each tray size, followed by one half full and one past full, at ratio 1.2.
    for (int size : MenuBarIcon::traySizes) iconRow->addWidget(ring(0.0, Theme::colour("green"), size));
    iconRow->addWidget(ring(0.5, Theme::colour("orange"), 22));
    iconRow->addWidget(ring(1.2, Theme::colour("red"), 22));
    iconRow->addStretch();
    page->addSection(icons);

    // The demand, wired included, is about 10.4 GiB, which fits in 16 GiB. The 40 MiB of cloudSync
    // lie below the legend's 50 MiB limit, so that group shows up in the bar only.
    RAMBudget fits;
    fits.totalRAM = 16 * GiB;
    fits.wired = 2 * GiB;
    fits.groups = {{WorkCategory::claude, 3 * GiB},     {WorkCategory::browsers, 2 * GiB + 300 * MiB},
                   {WorkCategory::docker, 2 * GiB},     {WorkCategory::chat, 700 * MiB},
                   {WorkCategory::cloudSync, 40 * MiB}, {WorkCategory::other, 400 * MiB}};
    // The same demand on 8 GiB, about 2.4 GiB too much, so the second bar shows the overflow text
    // and a marker inside the bar.
    RAMBudget over = fits;
    over.totalRAM = 8 * GiB;
    auto* budgets = new Card(16);
    budgets->layout()->setSpacing(14);
    budgets->layout()->addWidget(new SectionTitle("Ngân sách RAM"));
    budgets->layout()->addWidget(new BudgetBar(fits, 14));
    budgets->layout()->addWidget(new BudgetBar(over, 14));
    page->addSection(budgets);

    auto* rings = new QWidget;
    auto* ringRow = new QHBoxLayout(rings);
    ringRow->setContentsMargins(0, 0, 0, 0);
    ringRow->setSpacing(16);
    ringRow->addWidget(new HealthRing(92, 44));
    ringRow->addWidget(new HealthRing(72, 64));
    ringRow->addWidget(new HealthRing(50, 100, "Hơi căng"));
    ringRow->addWidget(new HealthRing(0, 120, "Rất căng, nên đóng bớt app"));
    ringRow->addSpacing(8);
    auto* pills = new QWidget;
    auto* pillColumn = new QVBoxLayout(pills);
    pillColumn->addWidget(new StatusPill("Miễn phí 100%", Theme::colour("green")));
    pillColumn->addWidget(new StatusPill("Đang chạy", Theme::colour("secondaryText")));
    pillColumn->addWidget(new StatusPill("Nguy hiểm", Theme::colour("red")));
    ringRow->addWidget(pills);
    auto* appIcons = new QWidget;
    auto* appColumn = new QHBoxLayout(appIcons);
    // Three kinds of candidate: an app whose id carries the path of its desktop entry, a
    // simulator, and a dev server. The last two have no desktop entry and are given a group.
    QuitCandidate app;
    app.id = "app:" + desktopEntry.toStdString();
    QuitCandidate simulator;
    simulator.id = "simulator";
    simulator.group = WorkCategory::xcode;
    QuitCandidate dev;
    dev.id = "dev:node-3000";
    dev.group = WorkCategory::otherDev;
    appColumn->addWidget(new IconApp(desktopEntry, 32));
    appColumn->addWidget(new CandidateIcon(app, 22));
    appColumn->addWidget(new CandidateIcon(simulator, 22));
    appColumn->addWidget(new CandidateIcon(dev, 22));
    ringRow->addWidget(appIcons);
    ringRow->addStretch();
    page->addSection(rings);

    auto* metrics = new QWidget;
    auto* grid = new QGridLayout(metrics);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // Ten points, a threshold of 70 and a ceiling of 100: a full chart with its line at 30 % of
    // the height from the top.
    grid->addWidget(new MetricCard("Áp lực bộ nhớ", "memorychip", "38 %", "Bình thường", Theme::colour("green"),
                                   {20, 24, 30, 28, 35, 33, 38, 36, 41, 38}, 70.0, 100.0),
                    0, 0);
    // Five points are still too few, so this card shows the collecting state; its neighbours, with
    // ten and seven, show their charts.
    grid->addWidget(new MetricCard("Swap", "arrow.up.arrow.down", "2,4 GB", "Tăng 300 MB trong 10 phút",
                                   Theme::colour("teal"), {0.5, 0.9, 1.4, 2.0, 2.4}, 3.0),
                    0, 1);
    grid->addWidget(new MetricCard("CPU", "cpu", "64 %", "Tiến trình nặng nhất: Chrome", Theme::colour("orange"),
                                   {30, 80, 45, 90, 64, 70, 55}, std::nullopt, 100.0),
                    0, 2);
    page->addSection(metrics);

    auto* card = new Card(16);
    card->layout()->setSpacing(6);
    card->layout()->addWidget(new SectionTitle("Thẻ", "padding 16"));
    // Letters with stacked marks, such as ẫ and ỗ, reach highest in the line, so cut-off text
    // shows here first.
    card->layout()->addWidget(new TintedLabel("Nội dung thẻ: tiếng Việt có dấu — ầ ẫ ặ ể ỗ ợ ữ ỹ Đ đ",
                                              Theme::TextStyle::body, "primaryText"));
    card->layout()->addWidget(new TintedLabel("Ghi chú phụ ở màu thứ cấp", Theme::TextStyle::callout, "secondaryText"));
    page->addSection(card);
    return page;
}

} // namespace

class ComponentSheetTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString entry_;

  private Q_SLOTS:
    // Runs once before the grabs and leaves `entry_` pointing at a desktop entry with a drawn
    // icon, so the app icons don't depend on what is installed on the machine.
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QImage icon(64, 64, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so it is cleared before anything is painted on
        // it.
        icon.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // image is saved.
            QPainter p(&icon);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(30, 140, 230));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
        }
        QVERIFY(icon.save(dir_.filePath("editor.png")));
        entry_ = dir_.filePath("editor.desktop");
        QFile f(entry_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The icon is given as an absolute path, so finding it needs no icon theme. The file is
        // flushed and closed when `f` goes out of scope.
        f.write("[Desktop Entry]\nType=Application\nName=Editor\nIcon=" + dir_.filePath("editor.png").toUtf8() + "\n");
    }

    void grabLightAndDark_data() {
        // The appearance is stored as an int, which needs no meta-type declaration, and is cast
        // back in the test.
        QTest::addColumn<int>("appearance");
        QTest::newRow("light") << int(Theme::Appearance::light);
        QTest::newRow("dark") << int(Theme::Appearance::dark);
    }
    void grabLightAndDark() {
        QFETCH(int, appearance);
        const auto a = Theme::Appearance(appearance);
        // Must come before sheet(), which picks its colours while building. The check after it
        // makes sure the theme now reads this palette as the wanted appearance.
        QApplication::setPalette(paletteFor(a));
        QCOMPARE(Theme::current(), a);
        // A failing QVERIFY returns from the function at once; the unique_ptr still deletes the
        // page with all its children.
        std::unique_ptr<QWidget> page(sheet(entry_));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));

        QVERIFY(QDir().mkpath(TOLVANE_BINARY_DIR "/screens"));
        const QString file = QStringLiteral(TOLVANE_BINARY_DIR "/screens/components-%1.png")
                                 .arg(a == Theme::Appearance::dark ? "dark" : "light");
        // Saved ahead of the text checks, so the picture is there to look at even when a label
        // turns out to be clipped.
        QVERIFY(page->grab().save(file));

        // Every label shows its whole text on one line.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            // Pixmap labels have no text to measure, and hidden ones, such as the collecting note
            // of a card with enough points, are not in the picture.
            if (label->text().isEmpty() || !label->isVisible()) continue;
            // Measures the text as a single line, so a label that wraps would fail here unless it
            // were as wide as its unwrapped text.
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(label->width() >= needed, qPrintable(label->text()));
            QVERIFY2(label->height() >= label->fontMetrics().height(), qPrintable(label->text()));
        }
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(ComponentSheetTest)
#include "ComponentSheetTest.moc"

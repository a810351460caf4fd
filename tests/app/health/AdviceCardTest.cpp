// The advice card: its texts, its button only with an action title, the
// action reported on a click (signal first, then the host's hook), the level's
// tint; and its compact and full forms grabbed in both appearances to
// build/screens/ for a look.
#include "monitor/Advice.hpp"
#include "health/AdviceCard.hpp"
#include "widgets/Theme.hpp"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

using namespace tolvane;

namespace {

// Has the longest detail of the three, so it strains the height check in the grabs hardest. Its
// action has the integer value 1, which the click test expects in its recorded strings.
const Advice critical{Level::critical, "1 phiên Claude Code đã mở hơn 1 ngày",
                      "Chúng giữ khoảng 2,0 GB. Mở lâu không có nghĩa là đã xong. Hãy kiểm tra và kết thúc phiên tại "
                      "nơi bạn mở nó. Đang mở 6 phiên; ngưỡng vàng là 6.",
                      "Xem các phiên", Advice::Action::reviewSessions};
// The headline ends in a size, which the first test needs to see the no-break space put in. The
// detail holds no size, so it can be compared unchanged.
const Advice warning{Level::warning, "2 mục ít hoạt động đang giữ khoảng 1,5 GB",
                     "Slack, Zoom ít hoạt động hơn 30 phút. Hãy kiểm tra việc đang làm trước khi đóng.", "Xem và đóng",
                     Advice::Action::freeRAM};
// Empty detail and no action title: the one fixture for which both the detail line and the button
// have to disappear.
const Advice healthy{Level::ok, "Máy đang ổn", "", std::nullopt, Advice::Action::none};

// Starts from the style's standard palette, so roles not set here keep usable values. The named
// colours are looked up for the appearance passed in, not the one in force, so a test can ask for
// either; the accent is the same for both.
QPalette palette(Theme::Appearance appearance) {
    QPalette p = QApplication::style()->standardPalette();
    const auto c = [&](std::string_view name) { return Theme::colour(name, appearance); };
    p.setColor(QPalette::Window, c("windowBackground"));
    p.setColor(QPalette::Base, c("cardBackground"));
    p.setColor(QPalette::WindowText, c("primaryText"));
    p.setColor(QPalette::Text, c("primaryText"));
    p.setColor(QPalette::Highlight, Theme::accent("emerald"));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Gives null when the card has no child of that type and name. Only the first test checks for
// that; the others dereference the result at once and rely on these object names.
template <typename T> T* child(QWidget& card, const char* name) {
    return card.findChild<T*>(QString::fromLatin1(name));
}

} // namespace

// Qt Test runs the slots in the order they are declared, after initTestCase. Every test builds its
// own cards, so the only things that outlast a test are the application palette and the picture
// files.
class AdviceCardTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Saving a picture does not create missing folders, so without this the grabs would fail in a
    // fresh build folder.
    void initTestCase() { QDir().mkpath(TOLVANE_BINARY_DIR "/screens"); }

    // One card goes from a full advice to a bare one. The label and button pointers are fetched
    // once and used again after the second setAdvice, so the card has to update its children in
    // place rather than rebuild them.
    void showsTheAdviceAndItsButtonOnlyWithATitle() {
        AdviceCard card(true);
        card.setAdvice(warning);
        card.resize(320, 200);
        // isVisible() is true only once the parents are shown too; without this call the checks
        // for a visible detail and button would fail.
        card.show();
        auto* headline = child<QLabel>(card, "adviceHeadline");
        auto* detail = child<QLabel>(card, "adviceDetail");
        auto* button = child<QPushButton>(card, "adviceButton");
        QVERIFY(headline && detail && button && child<QLabel>(card, "adviceIcon"));
        QCOMPARE(card.objectName(), QString("adviceCard"));
        // A size is never split across lines.
        QCOMPARE(headline->text(), QString(warning.headline).replace("1,5 GB", QString::fromUtf8("1,5\u00A0GB")));
        QCOMPARE(detail->text(), warning.detail);
        QCOMPARE(button->text(), QString("Xem và đóng"));
        QVERIFY(detail->isVisible() && button->isVisible());

        card.setAdvice(healthy);
        QCOMPARE(headline->text(), QString("Máy đang ổn"));
        QVERIFY(!detail->isVisible());
        QVERIFY(!button->isVisible());
        QCOMPARE(card.advice(), healthy);
    }

    void aSizeAndItsUnitNeverBreakApart_data() {
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("shown");
        // U+00A0, the no-break space: it looks like a blank but gives no place to wrap a line.
        const QString nb(QChar(0x00A0));
        QTest::newRow("both units") << "Giữ 512 MB và 1,5 GB"
                                    << "Giữ 512" + nb + "MB và 1,5" + nb + "GB";
        // A comma, a slash or a full stop ends the unit, so "2 GB," and "3 MB/s" are both joined.
        QTest::newRow("before punctuation") << "Còn 2 GB, 3 MB/s."
                                            << "Còn 2" + nb + "GB, 3" + nb + "MB/s.";
        // A letter right after the unit makes it part of another word, and the plain space stays.
        QTest::newRow("unit inside a word") << "Gói 4 GBit và 5 MBs"
                                            << "Gói 4 GBit và 5 MBs";
        QTest::newRow("no number before") << "Khoảng GB MB"
                                          << "Khoảng GB MB";
        QTest::newRow("lower case") << "Còn 2 gb"
                                    << "Còn 2 gb";
        // The first blank has nothing before it, so a look back for a digit must not run past the
        // start of the text. The second size ends the text, so nothing follows its unit either.
        QTest::newRow("at the start") << " GB 7 MB"
                                      << " GB 7" + nb + "MB";
    }
    void aSizeAndItsUnitNeverBreakApart() {
        QFETCH(QString, headline);
        QFETCH(QString, shown);
        AdviceCard card(false);
        card.setAdvice(Advice{Level::warning, headline, "", std::nullopt, Advice::Action::none});
        QCOMPARE(child<QLabel>(card, "adviceHeadline")->text(), shown);
    }

    void aClickReportsTheActionThenCallsTheHook() {
        QStringList order;
        AdviceCard card(false, [&](Advice::Action action) { order << QString("hook %1").arg(int(action)); });
        // Both lambdas append to the same list, and a direct connection runs inside the emit, so
        // the order of the strings is the order of the calls.
        connect(&card, &AdviceCard::acted, this,
                [&](Advice::Action action) { order << QString("signal %1").arg(int(action)); });
        QSignalSpy spy(&card, &AdviceCard::acted);
        card.setAdvice(critical);
        card.show();
        QTest::mouseClick(child<QPushButton>(card, "adviceButton"), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<Advice::Action>(), Advice::Action::reviewSessions);
        QCOMPARE(order, QStringList({"signal 1", "hook 1"}));

        // A card without a hook still reports.
        AdviceCard bare(true);
        QSignalSpy bareSpy(&bare, &AdviceCard::acted);
        bare.setAdvice(warning);
        bare.show();
        QTest::mouseClick(child<QPushButton>(bare, "adviceButton"), Qt::LeftButton);
        QCOMPARE(bareSpy.count(), 1);
        QCOMPARE(bareSpy.at(0).at(0).value<Advice::Action>(), Advice::Action::freeRAM);
    }

    // Draws the card into a transparent image and reads single pixels back, so the alpha found is
    // what the card itself painted.
    void theFrameIsTintedWithTheLevelColour() {
        const std::pair<Advice, const char*> cases[] = {{critical, "red"}, {warning, "orange"}, {healthy, "green"}};
        for (const auto& [advice, colourName] : cases) {
            AdviceCard card(true);
            // Set on the card itself, so the result does not depend on the palette the application
            // has.
            card.setPalette(palette(Theme::Appearance::light));
            card.setAdvice(advice);
            card.resize(320, 160);
            QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels; without the fill, the alpha checks would read
            // leftovers.
            image.fill(Qt::transparent);
            // Passing only DrawChildren drops the default DrawWindowBackground flag. With it, the
            // window colour would lie under the tint and the 10 % alpha could not be measured.
            card.render(&image, {}, {}, QWidget::DrawChildren);
            // Inside the frame, left of the content: the level colour at 10 %.
            const QColor fill = image.pixelColor(6, card.height() / 2);
            const QColor level = Theme::colour(colourName, Theme::Appearance::light);
            QVERIFY2(qAbs(fill.alphaF() - 0.1) < 0.02, colourName);
            // The tolerance covers rounding: at alpha 26 of 255 a premultiplied channel of 200 is
            // stored as 20 and reads back as 196.
            QVERIFY2(qAbs(fill.red() - level.red()) <= 12 && qAbs(fill.green() - level.green()) <= 12 &&
                         qAbs(fill.blue() - level.blue()) <= 12,
                     qPrintable(QString("%1: %2").arg(colourName, fill.name(QColor::HexArgb))));
            // The outline on the left edge at 28 %, the rounded corner left empty.
            QVERIFY2(qAbs(image.pixelColor(0, card.height() / 2).alphaF() - 0.28) < 0.08, colourName);
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        }
    }

    // Two appearances, two forms and two levels give eight pictures, such as
    // advice-card-compact-critical-light.png.
    void grabsForALook() {
        const std::pair<Theme::Appearance, const char*> appearances[] = {{Theme::Appearance::light, "light"},
                                                                         {Theme::Appearance::dark, "dark"}};
        const std::pair<Advice, const char*> advices[] = {{critical, "critical"}, {warning, "warning"}};
        for (const auto& [appearance, appearanceName] : appearances) {
            // Set before the host is built, so that host and card take their colours from it.
            QApplication::setPalette(palette(appearance));
            for (const bool compact : {true, false}) {
                for (const auto& [advice, levelName] : advices) {
                    QWidget host;
                    // The card's tint is translucent, so the host paints the window colour behind
                    // it.
                    host.setAutoFillBackground(true);
                    auto* layout = new QVBoxLayout(&host);
                    layout->setContentsMargins(16, 16, 16, 16);
                    // The host owns the card and deletes it at the end of each round.
                    auto* card = new AdviceCard(compact, &host);
                    card->setAdvice(advice);
                    layout->addWidget(card);
                    // Takes up spare height, so the card is not stretched to fill the host.
                    layout->addStretch(1);
                    const int width = compact ? 340 : 600;
                    // heightForWidth gives -1 when the layout's height does not depend on its
                    // width; the size hint stands in then.
                    host.resize(width,
                                host.heightForWidth(width) > 0 ? host.heightForWidth(width) : host.sizeHint().height());
                    host.show();
                    QVERIFY(QTest::qWaitForWindowExposed(&host));
                    const QString file = QString(TOLVANE_BINARY_DIR "/screens/advice-card-%1-%2-%3.png")
                                             .arg(compact ? "compact" : "full", levelName, appearanceName);
                    QVERIFY2(host.grab().save(file), qPrintable(file));
                    // Nothing may be cut off: the card holds its whole content.
                    auto* detail = child<QLabel>(*card, "adviceDetail");
                    QVERIFY(detail->geometry().bottom() <= card->height());
                    // bottom() is the last row inside the rectangle, so a button flush with the
                    // card's lower edge gives height minus 1 and passes. The geometry is relative
                    // to the button's parent, so this holds while that is the card.
                    QVERIFY(child<QPushButton>(*card, "adviceButton")->geometry().bottom() < card->height());
                }
            }
        }
        // The loop ends on the dark palette, which would otherwise stay in force for the whole
        // application.
        QApplication::setPalette(palette(Theme::Appearance::light));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(AdviceCardTest)
#include "AdviceCardTest.moc"

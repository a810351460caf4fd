// Every page, sheet and dialog of the main window fits the window at its
// minimum size (720×480) and its default (980×680), in Vietnamese and English,
// light and dark: no button narrower than its text, no one-line label cut
// without an ellipsis (and an elided one carries its whole text as a tooltip),
// no wrapped label shorter than its lines, and nothing outside the visible
// part of its page unless a scroll area can bring it into view. Pictures of
// each case go to build/screens/fit-*.png.
#include "shell/MainWindow.hpp"

#include "base/Localization.hpp"
#include "health/RewardCard.hpp"
#include "services/AppLanguage.hpp"
#include "services/Inbox.hpp"
#include "widgets/AppAppearance.hpp"
#include "widgets/ThemedRoot.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolvane;

namespace {

struct Size {
    int width;
    int height;
};
constexpr Size sizes[] = {{720, 480}, {980, 680}};

QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) name = QStringLiteral("in ") + p->objectName();
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(w->metaObject()->className()), name);
}

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

bool isRich(const QLabel* label) {
    return label->textFormat() == Qt::RichText ||
           (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The part of `w` that its ancestors up to `root` leave visible, in `root`'s
// coordinates, and how it was cut: by a scroll area's viewport only
// vertically, where the user can scroll to the rest, is fine.
struct Visible {
    QRect rect;
    bool cutOutsideScrolling = false;
    bool cutAcrossScrolling = false;
};

Visible visiblePart(const QWidget* w, const QWidget* root) {
    Visible v;
    QRect r = w->rect();
    for (const QWidget* p = w; p && p != root; p = p->parentWidget()) {
        const QWidget* parent = p->parentWidget();
        if (!parent) break;
        const QRect inParent = r.translated(p->pos()); // r is in p's coordinates
        const QRect kept = inParent.intersected(parent->rect());
        if (kept != inParent) {
            const auto* area =
                parent->parentWidget() ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
            const bool viewport = area && area->viewport() == parent;
            const QRect room = parent->rect();
            const bool horizontal = inParent.left() < room.left() || inParent.right() > room.right();
            const bool vertical = inParent.top() < room.top() || inParent.bottom() > room.bottom();
            const bool canScrollDown = viewport && area->verticalScrollBar()->maximum() > 0;
            if (!viewport) v.cutOutsideScrolling = true;
            else if (horizontal || (vertical && !canScrollDown)) v.cutAcrossScrolling = true;
        }
        r = kept; // in the parent's coordinates, for the next step up
        if (r.isEmpty()) break;
    }
    v.rect = r;
    return v;
}

// Progress messages whose own wording ends in an ellipsis: shown whole, not cut.
bool wholeMessage(const QString& text) {
    for (const char* key : {"Đang đọc…", "Đang quét…"})
        if (text == QCoreApplication::translate("Tolvane", key)) return true;
    return false;
}

// What does not fit under `root`.
QStringList faults(QWidget* root) {
    QStringList found;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->width() <= 0 || w->height() <= 0) continue;
        if (qobject_cast<QScrollBar*>(w)) continue;
        const bool leaf = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
        if (!leaf) continue;
        const Visible visible = visiblePart(w, w->window());
        if (visible.cutOutsideScrolling || visible.cutAcrossScrolling)
            found << QStringLiteral("%1 lies partly outside its page where no scrolling reaches (%2×%3 at %4,%5)")
                         .arg(describe(w))
                         .arg(w->width())
                         .arg(w->height())
                         .arg(w->mapTo(root, QPoint(0, 0)).x())
                         .arg(w->mapTo(root, QPoint(0, 0)).y());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && button->width() + 1 < button->sizeHint().width())
                found << QStringLiteral("%1 \"%2\" is %3 px wide, its text needs %4")
                             .arg(describe(w), plain(button->text()))
                             .arg(button->width())
                             .arg(button->sizeHint().width());
            continue;
        }
        auto* label = static_cast<QLabel*>(w);
        if (label->text().isEmpty() || isRich(label) || !label->pixmap().isNull()) continue;
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                found << QStringLiteral("%1 \"%2\" wraps to %3 px but has %4")
                             .arg(describe(w), label->text())
                             .arg(needed)
                             .arg(label->height());
            continue;
        }
        const int needed = metrics.horizontalAdvance(label->text().split(QLatin1Char('\n')).constFirst());
        if (needed > room.width() + 1)
            found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                         .arg(describe(w), label->text())
                         .arg(needed)
                         .arg(room.width());
        else if (label->text().endsWith(QChar(0x2026)) && label->toolTip().isEmpty() && !wholeMessage(label->text()))
            found << QStringLiteral("%1 \"%2\" is elided without its whole text as a tooltip")
                         .arg(describe(w), label->text());
    }
    return found;
}

// Waits until the page has nothing left to load (no busy indicator shown),
// at most a few seconds: a page that keeps a spinner is checked as it is.
void settle(QWidget* root) {
    (void)QTest::qWaitFor( // a page that keeps its spinner is checked as it is
        [root] {
            for (QWidget* w : root->findChildren<QWidget*>())
                if (w->isVisible() && QByteArray(w->metaObject()->className()).contains("Spinner")) return false;
            return true;
        },
        3000);
    // A page rebuilt from new readings lays out in several rounds (a wrapped
    // label's height is known once its width is): checked once two rounds in
    // a row leave every widget where it was.
    const auto geometry = [root] {
        QList<QRect> all;
        for (const QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible()) all << QRect(w->mapTo(root, QPoint(0, 0)), w->size());
        return all;
    };
    QList<QRect> last = geometry();
    int still = 0;
    QElapsedTimer since; // the last change
    since.start();
    (void)QTest::qWaitFor( // one still moving after 10 s is checked as it is
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            const QList<QRect> now = geometry();
            if (now == last) {
                ++still;
            } else {
                still = 0;
                since.restart();
            }
            last = now;
            // Two rounds and a moment: on a busy machine a reflow posted by the
            // last round may not have run yet.
            return still >= 2 && since.elapsed() >= 50;
        },
        10000);
}

} // namespace

class FitTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    std::unique_ptr<Monitor> monitor_;
    std::unique_ptr<MainWindow> window_;
    QStringList faults_;

    QString theme_;

    QString tag(Size size) const {
        return QStringLiteral("%1-%2-%3x%4")
            .arg(Localization::language() == Language::english ? "en" : "vi", theme_)
            .arg(size.width)
            .arg(size.height);
    }

    void check(QWidget* root, const QString& what, Size size) {
        settle(root);
        for (const QString& fault : faults(root)) faults_ << QStringLiteral("%1 at %2: %3").arg(what, tag(size), fault);
        window_->grab().save(QStringLiteral(TOLVANE_BINARY_DIR "/screens/fit-%1-%2.png").arg(what, tag(size)));
    }

    void everyView(Size size) {
        window_->resize(size.width, size.height);
        // The X server confirms the new size on its own time; a page checked
        // before that would be laid out for the old one.
        QTRY_COMPARE(window_->windowHandle()->geometry().size(), QSize(size.width, size.height));
        QCoreApplication::processEvents();
        for (Page page : Pages::all()) {
            monitor_->setPage(page);
            QTRY_VERIFY(window_->page());
            check(window_->page(), QString::fromUtf8(Pages::rawValue(page).data()), size);
        }
        monitor_->setPage(Page::freeRAM);
        QuitCandidate c;
        c.id = "app:chrome";
        c.name = "Google Chrome";
        c.footprint = 734003200;
        QuitCandidate d = c;
        d.id = "group:devServers";
        d.name = "node /usr/lib/node_modules/very/long/path/server.js --port 3000";
        monitor_->setPendingConfirmation(std::vector{c, d});
        QTRY_VERIFY(window_->quitSheet() && window_->quitSheet()->isVisible());
        check(window_->quitSheet(), "quit-confirmation", size);
        window_->quitSheet()->reject();
        QTRY_VERIFY(!window_->quitSheet());
        monitor_->setPendingForceQuit(c);
        QTRY_VERIFY(window_->forceQuitDialog() && window_->forceQuitDialog()->isVisible());
        check(window_->forceQuitDialog(), "force-quit", size);
        window_->forceQuitDialog()->reject();
        QTRY_VERIFY(!window_->forceQuitDialog());
        monitor_->setShowWelcome(true);
        QTRY_VERIFY(window_->welcomeSheet() && window_->welcomeSheet()->isVisible());
        check(window_->welcomeSheet(), "welcome", size);
        monitor_->setShowWelcome(false);
        QTRY_VERIFY(!window_->welcomeSheet());
        monitor_->setShowPalette(true);
        QTRY_VERIFY(window_->paletteLayer());
        check(window_->paletteLayer(), "palette", size);
        monitor_->setShowPalette(false);
        monitor_->setLastFreed(FreedSummary{"F1", 1536 * 1048576ull, 2, 1, std::nullopt, true});
        QTRY_VERIFY(window_->resultCard());
        check(window_->resultCard(), "result-card", size);
        monitor_->setLastFreed(std::nullopt);
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir().mkpath(TOLVANE_BINARY_DIR "/screens");
        RewardCard::reduceMotionOverride() = true;
        Monitor::Sources sources = Monitor::Sources::live();
        sources.home = home_.path();
        sources.settingsFile = home_.filePath("Tolvane.conf");
        sources.watchSleep = false;
        monitor_ = std::make_unique<Monitor>(sources);
        QTRY_VERIFY_WITH_TIMEOUT(monitor_->processesAge().has_value(), 20000);
        Inbox::shared().loadPreview();
    }

    void cleanupTestCase() {
        window_.reset();
        monitor_.reset();
    }

    void everyViewFits() {
        for (Language language : {Language::vietnamese, Language::english}) {
            AppLanguage::install(*QCoreApplication::instance(), language);
            for (AppAppearance appearance : {AppAppearance::light, AppAppearance::dark}) {
                // Held like a --dark start: the window takes the stored look when shown.
                ThemedRoot::holdForLaunch(appearance);
                theme_ = appearance == AppAppearance::dark ? "dark" : "light";
                window_ = std::make_unique<MainWindow>(*monitor_);
                window_->present();
                QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
                for (Size size : sizes) everyView(size);
                window_.reset();
            }
        }
        ThemedRoot::holdForLaunch(std::nullopt);
        AppAppearances::apply(AppAppearance::system);
        // One line per fault: a single message this long would be cut.
        for (const QString& fault : faults_) qInfo().noquote() << fault;
        QVERIFY2(faults_.isEmpty(),
                 qPrintable(QStringLiteral("%1 views do not fit (listed above)").arg(faults_.size())));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(FitTest)
#include "FitTest.moc"

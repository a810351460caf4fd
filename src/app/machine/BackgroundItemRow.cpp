// A background item's row and the readable name made from a label.
#include "machine/BackgroundItemRow.hpp"

#include "widgets/Panels.hpp"
#include "widgets/StatusPill.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/Theme.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tolvane {

namespace {

// A path cut in the middle to the width it gets, so both its ends stay
// readable; the tooltip names the program, and the whole path when it is cut.
class FittedLabel : public QLabel {
  public:
    FittedLabel(QString full, QString program, QWidget* parent)
        : QLabel(parent), full_(std::move(full)), program_(std::move(program)) {
        // text() may hold the shortened form, so the whole text and the program stay readable as
        // properties.
        setProperty("fullText", full_);
        setProperty("program", program_);
        fit();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The same width holds more or less text in another font, so the cut is made again without
        // waiting for a resize.
        if (event->type() == QEvent::FontChange) fit();
    }

  private:
    void fit() {
        const int room = std::max(0, contentsRect().width());
        // Without a width there is nothing to fit to, and the whole text is set until a resize
        // brings one.
        const QString shown = width() > 0 ? fontMetrics().elidedText(full_, Qt::ElideMiddle, room) : full_;
        // Setting the text can set off another layout pass and resize, which leads back here; the
        // comparison stops that round.
        if (shown != text()) setText(shown);
        // Three cases: a text shown whole needs only the program, a cut text that is itself the
        // program's path needs that path once, and any other cut text is given in full above the
        // program.
        const QString tip = shown == full_ || full_ == program_ ? program_ : full_ + "\n" + program_;
        if (tip != toolTip()) setToolTip(tip);
    }
    QString full_, program_;
};

// The gear on a faint rounded tile, 28 × 28.
class GearTile final : public QWidget {
  public:
    explicit GearTile(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.06f);
        RoundPanel::paint(p, QRectF(rect()), fill, {}, 7);
        p.setRenderHint(QPainter::Antialiasing);
        // A 14 pixel icon in a 28 pixel tile leaves 14, so 7 on each side.
        Symbol::icon("gearshape.2", Theme::colour("secondaryText"), 14).paint(&p, QRect(7, 7, 14, 14));
    }
};

} // namespace

// "com.example.sync.SyncAgent" loses "com", then "sync" because "SyncAgent" contains it, and
// becomes "Example SyncAgent".
QString BackgroundItemRow::displayName(const QString& label) {
    QStringList pieces = label.split('.', Qt::SkipEmptyParts);
    // A label with fewer than two pieces is returned untouched, capitals included; shown() relies
    // on that to notice that title and label are the same.
    if (pieces.size() < 2) return label;
    static const QStringList domains = {"com", "org", "net", "io", "vn", "de", "co"};
    // At most one leading piece is removed, and there were at least two, so something is left to
    // name the item by.
    if (domains.contains(pieces.front().toLower())) pieces.removeFirst();
    QStringList kept;
    for (int i = 0; i < pieces.size(); ++i) {
        bool containedLater = false;
        // Only later pieces are compared, regardless of case. Of two equal pieces the last one
        // stays, and the final piece is always kept.
        for (int j = i + 1; j < pieces.size() && !containedLater; ++j)
            containedLater = pieces[j].toLower().contains(pieces[i].toLower());
        if (!containedLater) kept << pieces[i];
    }
    for (QString& piece : kept)
        if (!piece.isEmpty()) piece[0] = piece[0].toUpper();
    return kept.join(' ');
}

BackgroundItemRow::Shown BackgroundItemRow::shown(const BackgroundItem& m) {
    const QString label = QString::fromStdString(m.label);
    const QString program = QString::fromStdString(m.program);
    Shown s;
    // The reader brought the entry's name and icon along: the file is not opened again here.
    if (m.name) s.title = QString::fromStdString(*m.name);
    if (m.icon) s.icon = QString::fromStdString(*m.icon);
    // Covers both an entry without a name and one whose name is empty.
    if (s.title.isEmpty()) s.title = displayName(label);
    // The second line should add something: for a label like "cleanup", the title is already the
    // label, so the program is shown.
    s.subtitle = s.title == label ? program : label;
    return s;
}

BackgroundItemRow::BackgroundItemRow(const BackgroundItem& item, QWidget* parent) : QWidget(parent), m(item) {
    setObjectName("backgroundItemRow");
    const Shown s = shown(m);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    // A value starting with "/" is loaded as a file and any other is looked up in the icon theme.
    // If the result is null, the gear tile of the same size takes its place, so the titles still
    // line up.
    const QIcon themed = s.icon.isEmpty() ? QIcon() : s.icon.startsWith('/') ? QIcon(s.icon) : QIcon::fromTheme(s.icon);
    if (!themed.isNull()) {
        auto* icon = new QLabel(this);
        icon->setObjectName("itemIcon");
        icon->setFixedSize(28, 28);
        icon->setPixmap(themed.pixmap(28, 28));
        row->addWidget(icon);
    } else {
        auto* gear = new GearTile(this);
        gear->setObjectName("gearTile");
        row->addWidget(gear);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(s.title, this);
    title->setObjectName("itemTitle");
    texts->addWidget(title);
    // An empty subtitle, as when the title equals the label and there is no program, gets no
    // second line.
    if (!s.subtitle.isEmpty()) {
        const QString program = QString::fromStdString(m.program);
        auto* subtitle = new FittedLabel(s.subtitle, program, this);
        subtitle->setObjectName("itemSubtitle");
        subtitle->setFont(Theme::font(Theme::TextStyle::callout));
        subtitle->setStyleSheet(QString("color: %1;").arg(Theme::colour("secondaryText").name()));
        subtitle->setMinimumWidth(40);
        // The size hint is ignored because fit() changes the text, and with it the hint. The label
        // takes the width the row has to spare, down to the minimum of 40, and cuts its text to
        // that.
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(subtitle);
    }
    // The texts take all the spare width, which puts the pills at the row's far end.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    if (m.runAtLoad) {
        auto* pill = new StatusPill(QCoreApplication::translate("Tolvane", "Khi được nạp"),
                                    Theme::colour("secondaryText"), this);
        pill->setObjectName("pillRunAtLoad");
        row->addWidget(pill);
    }
    if (m.keepAlive) {
        auto* pill = new StatusPill(QCoreApplication::translate("Tolvane", "Có quy tắc giữ chạy"),
                                    Theme::colour("orange"), this);
        pill->setObjectName("pillKeepAlive");
        row->addWidget(pill);
    }
    // Uses the whole subtitle, even where the label shows it cut.
    setAccessibleName(s.title + (s.subtitle.isEmpty() ? QString() : ", " + s.subtitle));
}

} // namespace tolvane

// The action-log page's table, empty state, footer and reveal action.
#include "inbox/LogPage.hpp"
#include "services/DropText.hpp"
#include "services/QtText.hpp"

#include "base/Format.hpp"
#include "services/RevealInFileManager.hpp"
#include "widgets/Symbol.hpp"
#include "widgets/TableColumns.hpp"
#include "widgets/Theme.hpp"
#include "widgets/TintedLabel.hpp"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTableWidget>
#include <QShowEvent>
#include <QTextBoundaryFinder>
#include <QTimeZone>
#include <QTimer>
#include <QtMath>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

QString bytesText(uint64_t n) { return QString::fromStdString(Format::bytes(n, 1)); }

QWidget* emptyState(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("logEmpty");
    auto* column = new QVBoxLayout(box);
    column->setSpacing(6);
    // Equal stretches above and below keep the icon and the two texts in the vertical middle of
    // the page.
    column->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setObjectName("logEmptyIcon");
    // The icon's side is the line height of the large title font, so it grows and shrinks with
    // that font. The device pixel ratio goes along so that the pixmap has enough pixels on a
    // scaled screen.
    const int size = QFontMetrics(Theme::font(Theme::TextStyle::largeTitle)).height();
    icon->setPixmap(
        Symbol::pixmap("clock.arrow.circlepath", Theme::colour("tertiaryText"), size, box->devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new TintedLabel(QCoreApplication::translate("Tolvane", "Chưa có hành động nào"),
                                  Theme::TextStyle::body, "primaryText", box);
    title->setObjectName("logEmptyTitle");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* detail =
        new TintedLabel(QCoreApplication::translate(
                            "Tolvane", "Kết quả đóng app, dừng tiến trình và thay đổi kết nối MCP được ghi ở đây."),
                        Theme::TextStyle::callout, "secondaryText", box);
    detail->setObjectName("logEmptyDetail");
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
    column->addStretch(1);
    return box;
}

constexpr QChar noBreak(0x00a0);
constexpr QChar ellipsis(0x2026);

// The runs a line must not end inside, joined with no-break spaces: a figure
// and the word after it ("1,5 GB", "10 giây"), an arrow and its size, "(PID n)".
QString glued(QString text) {
    // The lookahead checks the next word without consuming it, so consecutive figures are each
    // joined: in "3 10 MB" both spaces become no-break. Since \b must come before the digits, a
    // number at the end of a word, as in "Code2 x", is left alone.
    static const QRegularExpression figure(QStringLiteral("\\b(\\d[\\d.,]*) (?=\\S)"));
    static const QRegularExpression arrow(QStringLiteral("([\\x{2191}\\x{2193}]) (?=\\S)"));
    // Digits and the closing bracket have to follow, so other text that happens to begin with
    // "(PID " can still break there.
    static const QRegularExpression pid(QStringLiteral("\\(PID (?=\\d+\\))"));
    text.replace(figure, QStringLiteral("\\1") + noBreak);
    text.replace(arrow, QStringLiteral("\\1") + noBreak);
    text.replace(pid, QStringLiteral("(PID") + noBreak);
    return text;
}

// Where a word wider than `width` is broken: after its last "/" (a path's
// folder), else its last ".", "-" or "_", when that leaves the line at least
// half full; else after the last character that fits, one at least.
qsizetype breakInWord(const QString& word, const QFontMetricsF& metrics, qreal width) {
    // Steps go by grapheme, so an accent stays with its letter and a surrogate pair is not split.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    // The first grapheme is accepted without measuring. However narrow the line, something is
    // taken off the word, and broken() relies on that to make progress.
    qsizetype fitting = graphemes.toNextBoundary();
    for (qsizetype at = graphemes.toNextBoundary(); at > 0 && at < word.size(); at = graphemes.toNextBoundary()) {
        if (metrics.horizontalAdvance(word.left(at)) > width) break;
        fitting = at;
    }
    const QString start = word.left(fitting);
    // The order is the preference: a "/" that passes the tests below wins even if a "." or "-"
    // stands further right.
    for (const QString& marks : {QStringLiteral("/"), QStringLiteral(".-_")}) {
        qsizetype after = -1;
        // lastIndexOf() gives -1 for a missing mark, which becomes 0 and fails the test below. For
        // a start of "/usr/lib/fire" the last "/" is at 8, so the break is at 9 and the line reads
        // "/usr/lib/".
        for (QChar mark : marks) after = std::max(after, start.lastIndexOf(mark) + 1);
        if (after > 0 && after < word.size() && metrics.horizontalAdvance(word.left(after)) >= width / 2) return after;
    }
    return fitting;
}

// `text` (glued) in lines of at most `width`: a word starts a new line where
// the line has no room left for it, and only a word wider than a whole line
// is broken.
QStringList broken(const QString& text, const QFontMetricsF& metrics, qreal width) {
    QStringList lines;
    QString line;
    // Only plain spaces separate words here; the no-break spaces from glued() stay inside their
    // word. With room for 8 equally wide characters, "ab cdefghijklm no" becomes "ab", "cdefghij"
    // and "klm no".
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty()) {
            const QString longer = line + QLatin1Char(' ') + word;
            if (metrics.horizontalAdvance(longer) <= width) {
                line = longer;
                continue;
            }
            lines << line;
        }
        // Each pass puts a full line out and keeps the rest. This ends because breakInWord() takes
        // at least one character and an empty rest measures 0, so the width must not be negative.
        while (metrics.horizontalAdvance(word) > width) {
            const qsizetype at = breakInWord(word, metrics, width);
            lines << word.left(at);
            word = word.mid(at);
        }
        // The rest of a broken word opens the next line, and later words may still join it.
        line = word;
    }
    // An empty text gives one empty line, not an empty list, so callers can count on a last line.
    if (!line.isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

struct Wrapped {
    QStringList lines;
    bool cut = false;
};

// `name` and then `kept`, the words that tell it apart, which give way last.
Wrapped wrap(const QString& name, const QString& kept, const QFontMetricsF& metrics, qreal width, int maxLines) {
    // The two parts are joined as they are, so `kept` has to bring its own leading space. The
    // whole text is tried first, and most of the work below is needed only when it takes too many
    // lines.
    Wrapped out{broken(glued(name + kept), metrics, width)};
    if (maxLines > 0 && out.lines.size() > maxLines) {
        out.cut = true;
        const auto shortened = [&](qsizetype n) {
            // A cut between the halves of a surrogate pair would leave a broken character, so it
            // moves one unit back.
            if (n > 0 && n < name.size() && name.at(n - 1).isHighSurrogate()) --n;
            // Trimming drops a space left just before the ellipsis. The shortened text is glued
            // and broken afresh, since the cut moves the places where lines end.
            return broken(glued(name.left(n).trimmed() + ellipsis + kept), metrics, width);
        };
        // Binary search for the longest beginning of the name that fits. With 10 characters of
        // which 6 fit, it tries 5 (fits), 8 (does not), 6 (fits) and 7 (does not), and ends at 6.
        qsizetype low = 0, high = name.size();
        while (low < high) {
            // The +1 rounds up. With low 3 and high 4, rounding down would try 3 again and again
            // and never end.
            const qsizetype mid = (low + high + 1) / 2;
            if (shortened(mid).size() <= maxLines) low = mid;
            else high = mid - 1;
        }
        // `low` may still be 0, a length the search never tried, so the result has to be counted
        // once more.
        out.lines = shortened(low);
        if (out.lines.size() > maxLines) { // not even the PID has room
            out.lines.resize(maxLines);
            // The added ellipsis marks the cut even when the last line kept would itself fit;
            // elidedText() then shortens the line if the two together are too wide.
            out.lines.back() = metrics.elidedText(out.lines.back() + ellipsis, Qt::ElideRight, width);
        }
    }
    // The no-break spaces have done their work once the lines are settled. Turning them back gives
    // the shown text ordinary spaces.
    for (QString& line : out.lines) line.replace(noBreak, QLatin1Char(' '));
    return out;
}

// A cell's text, in as many lines as its column's width needs (up to
// `maxLines` when not 0, see LogPage::wrapped). Its accessible name and, when
// cut, its tooltip are the whole text.
class CellText final : public TintedLabel {
  public:
    // A plain text is a target with a name only, so all of it may give way when there is a line
    // limit.
    CellText(const QString& text, Theme::TextStyle style, const char* colourName, int maxLines = 0,
             QWidget* parent = nullptr)
        : CellText(ActionLog::ShownTarget{text, {}, {}}, style, colourName, maxLines, parent) {}

    // A target: its name gives way before the words after it.
    CellText(const ActionLog::ShownTarget& target, Theme::TextStyle style, const char* colourName, int maxLines = 0,
             QWidget* parent = nullptr)
        : TintedLabel(target.whole(), style, colourName, parent), whole_(target.whole()), name_(target.name),
          kept_(target.pid + target.apart), pid_(target.pid), maxLines_(maxLines) {
        // Log text may contain "<" or "&", which the label's automatic format detection could take
        // for markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(false); // the lines are ours: Qt's wrapping would break "(PID n)" and keep a path whole
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setAccessibleName(whole_);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // QLabel ties the size policy's height-for-width flag to its own word wrap, which is off here.
    // A fixed answer keeps layouts such as the one in resultCell() asking for the height.
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override {
        const QMargins m = contentsMargins();
        // Measures the lines for the width asked about, not the text now in the label, so
        // fitRows() gets the right height before the cell has been resized. With the table's cell
        // margins, a width of 120 leaves 112 for the text.
        const QString text = lines(width - m.left() - m.right()).lines.join(QLatin1Char('\n'));
        return fontMetrics().size(0, text).height() + m.top() + m.bottom();
    }

    // The whole text on one line: what the column asks for when it has room.
    QSize sizeHint() const override {
        const QMargins m = contentsMargins();
        // Measured from the whole text, because text() may already hold line breaks and would make
        // the column ask for less each time. Rounding up matters too: 80.2 cut to 80 would push
        // the last word to a second line.
        return {qCeil(QFontMetricsF(font()).horizontalAdvance(whole_)) + m.left() + m.right(),
                fontMetrics().height() + m.top() + m.bottom()};
    }

    // A text that may be cut needs its ellipsis and PID; one that may not,
    // its widest unbreakable run.
    QSize minimumSizeHint() const override {
        const QMargins m = contentsMargins();
        const QFontMetricsF metrics(font());
        qreal least = 0;
        if (maxLines_ > 0) {
            least = metrics.horizontalAdvance(ellipsis) + metrics.horizontalAdvance(pid_);
        } else {
            // Glued first, so a figure with its unit counts as one run, just as it does when the
            // lines are made.
            for (const QString& word : glued(whole_).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                least = std::max(least, metrics.horizontalAdvance(word));
        }
        // A text shorter than an ellipsis and its PID needs no more than its own width, so the
        // minimum never exceeds the size hint.
        return {std::min(qCeil(least) + m.left() + m.right(), sizeHint().width()), sizeHint().height()};
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        TintedLabel::resizeEvent(event);
        relayout();
    }

    void changeEvent(QEvent* event) override {
        TintedLabel::changeEvent(event);
        if (event->type() == QEvent::FontChange) {
            // The cache is keyed by width alone, so lines measured in the old font would otherwise
            // be served again at the same width.
            cachedWidth_ = -1;
            // Both size hints depend on the font, so the layout has to ask for them again.
            updateGeometry();
            relayout();
        }
    }

  private:
    // heightForWidth() and relayout() often ask for the same width, and wrapping with its search
    // is the costly part. The reference points into the cache, so a call with another width
    // changes what it refers to.
    const Wrapped& lines(int width) const {
        if (width != cachedWidth_) {
            // Margins can exceed the width of a cell not yet laid out. At least 1 is passed on,
            // because the loop in broken() would not end with a negative width.
            cached_ = wrap(name_, kept_, QFontMetricsF(font()), std::max(width, 1), maxLines_);
            cachedWidth_ = width;
        }
        return cached_;
    }

    void relayout() {
        const QMargins m = contentsMargins();
        const Wrapped& shown = lines(width() - m.left() - m.right());
        const QString text = shown.lines.join(QLatin1Char('\n'));
        // Setting a label's text makes the layout look at it again, so an unchanged text is left
        // alone.
        if (text != this->text()) setText(text);
        // An empty tooltip clears the earlier one once the column is wide enough to show
        // everything.
        setToolTip(shown.cut ? whole_ : QString());
    }

    QString whole_;
    QString name_;
    QString kept_; // the words after the name that tell it apart
    QString pid_;  // the part of them a line may not break
    int maxLines_;
    mutable int cachedWidth_ = -1;
    mutable Wrapped cached_;
};

// Room around a cell's text; rows are told apart by it alone.
constexpr QMargins cellMargins(4, 5, 4, 5);

CellText* cellText(const ActionLog::ShownTarget& text, const char* name,
                   Theme::TextStyle style = Theme::TextStyle::body, const char* colourName = "primaryText",
                   int maxLines = 0) {
    // Made without a parent: the table takes ownership when fill() hands the cell to
    // setCellWidget().
    auto* cell = new CellText(text, style, colourName, maxLines);
    cell->setObjectName(name);
    cell->setContentsMargins(cellMargins);
    return cell;
}

CellText* cellText(const QString& text, const char* name) {
    return cellText(ActionLog::ShownTarget{text, {}, {}}, name);
}

// The result cell: the outcome, then the measured change when there is one.
QWidget* resultCell(const LogEntry& entry) {
    auto* cell = new QWidget;
    cell->setObjectName("logResult");
    // The margins sit on this layout and not on the texts. fitRows() asks the cell for its height,
    // and QWidget passes that question on to the layout, which adds up both texts at the given
    // width.
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(cellMargins);
    column->setSpacing(2);
    auto* outcome = new CellText(ActionLog::shownOutcome(entry), Theme::TextStyle::body,
                                 LogPage::isSuccess(entry.outcome) ? "green" : "secondaryText", 0, cell);
    outcome->setObjectName("logOutcome");
    column->addWidget(outcome);
    if (entry.measured) {
        auto* measured =
            new CellText(DropText::both(*entry.measured), Theme::TextStyle::callout, "secondaryText", 0, cell);
        measured->setObjectName("logMeasured");
        column->addWidget(measured);
    }
    return cell;
}

// As on the disk and background pages: a reveal nothing could show says so.
QLabel* revealErrorLabel(QWidget* parent) {
    auto* label = new QLabel(RevealInFileManager::failureText(), parent);
    // reveal() finds the label by this name, so the two must change together.
    label->setObjectName("revealError");
    label->setWordWrap(true);
    label->setContentsMargins(16, 6, 16, 6);
    label->setFont(Theme::font(Theme::TextStyle::callout));
    label->setStyleSheet(QString("color: %1;").arg(Theme::colour("red").name()));
    label->hide();
    return label;
}

// The header on two lines: before its bracket, else at its middle space.
QString twoLines(const QString& header) {
    // In "RAM (ước tính)" this is the space at 3, which gives "RAM" above "(ước tính)".
    qsizetype at = header.indexOf(QStringLiteral(" ("));
    if (at < 0) {
        // Without a bracket the space nearest the middle is taken, and the earlier one on a tie.
        // In "ab cd ef" the middle is 4 and the spaces are at 2 and 5, so the lines are "ab cd"
        // and "ef".
        for (qsizetype i = 0; i < header.size(); ++i)
            if (header.at(i) == QLatin1Char(' ') &&
                (at < 0 || std::abs(i - header.size() / 2) < std::abs(at - header.size() / 2)))
                at = i;
    }
    if (at < 0) return header;
    return header.left(at) + QLatin1Char('\n') + header.mid(at + 1);
}

} // namespace

LogPage::LogPage(QString logFile, QWidget* parent)
    : LogPage(
          std::move(logFile), [](const QString& log) { return ActionLog::read(shownEntries, log); }, parent) {}

// The path is stored before the body runs, because buildFooter() already shows it.
LogPage::LogPage(QString logFile, Reader reader, QWidget* parent)
    : QWidget(parent), file_(std::move(logFile)), reader_(std::move(reader)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildToolbar());
    outer->addWidget(revealErrorLabel(this));

    auto* body = new QWidget(this);
    stack_ = new QStackedLayout(body);
    empty_ = emptyState(body);
    stack_->addWidget(empty_);

    // Has to exist before buildTable() and buildFooter(), which make their widgets as its
    // children.
    list_ = new QWidget(body);
    list_->setObjectName("logList");
    auto* column = new QVBoxLayout(list_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTable(), 1);
    auto* divider = new QFrame(list_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet("color: palette(mid);");
    column->addWidget(divider);
    column->addWidget(buildFooter());
    stack_->addWidget(list_);

    outer->addWidget(body, 1);
    // The empty state stands until the first read has finished; fill() then picks the page.
    stack_->setCurrentWidget(empty_);
}

QToolBar* LogPage::buildToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("logToolbar");
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    revealAction_ = toolbar_->addAction(Symbol::icon("doc.text.magnifyingglass", Theme::colour("primaryText"), 16),
                                        QCoreApplication::translate("Tolvane", "Hiện tệp nhật ký"));
    revealAction_->setObjectName("revealLogAction");
    connect(revealAction_, &QAction::triggered, this, &LogPage::reveal);
    return toolbar_;
}

QTableWidget* LogPage::buildTable() {
    table_ = new QTableWidget(0, 5, list_);
    table_->setObjectName("logTable");
    table_->setHorizontalHeaderLabels(
        {QCoreApplication::translate("Tolvane", "Thời điểm"), QCoreApplication::translate("Tolvane", "Hành động"),
         QCoreApplication::translate("Tolvane", "Đối tượng"), QCoreApplication::translate("Tolvane", "RAM (ước tính)"),
         QCoreApplication::translate("Tolvane", "Kết quả")});
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setAlternatingRowColors(false);
    // Row r shows items_[r] through cell widgets, and these are placed by index.
    table_->setSortingEnabled(false);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    // Removes the style's lower limit on row height, so that fitRows() alone decides it.
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The target takes the spare width; where the row is short of it the
    // action, the target and the result wrap, and the time and the amount
    // stay whole on one line.
    columns_ = new TableColumns(table_, 2, {1, 4});
    // Installed after the columns' own filter, so it runs first: the header
    // is settled before the columns are fitted to it.
    table_->viewport()->installEventFilter(this);
    // Fires for each column that changes, so the rows are not fitted here but in one pass later.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, &LogPage::scheduleRows);
    return table_;
}

QWidget* LogPage::buildFooter() {
    auto* footer = new QWidget(list_);
    footer->setObjectName("logFooter");
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 10, 16, 10);
    auto* path = new TintedLabel(QCoreApplication::translate("Tolvane", "Tệp nhật ký: %1").arg(abbreviated(file_)),
                                 Theme::TextStyle::callout, "secondaryText", footer);
    path->setObjectName("logFooterPath");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignoring the label's size hint keeps a long path from setting a minimum width for the page.
    // The tooltip has the path in full.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    path->setToolTip(file_);
    row->addWidget(path, 1);
    auto* button = new QPushButton(QCoreApplication::translate("Tolvane", "Hiện trong trình quản lý tệp"), footer);
    button->setObjectName("revealLogButton");
    connect(button, &QPushButton::clicked, this, &LogPage::reveal);
    row->addWidget(button);
    return footer;
}

QString LogPage::time(TimePoint date) { return shortStamp(date); }

QString LogPage::signedBytes(int64_t n) {
    if (n >= 0) return bytesText(uint64_t(n));
    // The subtraction is unsigned because negating the lowest int64_t would overflow. For -5, the
    // cast gives 2^64 - 5, and 0 minus that wraps round to 5.
    return "-" + bytesText(uint64_t(0) - uint64_t(n));
}

bool LogPage::isSuccess(const QString& outcome) {
    // Compares with the wording stored in the log, not a translation, so a change to the wording
    // where outcomes are written also changes which ones are green.
    return outcome.startsWith(QStringLiteral("Đã")) || outcome == QStringLiteral("Xong") ||
           outcome == QStringLiteral("Nhả chỗ xong, không dừng tiến trình");
}

QString LogPage::abbreviated(const QString& path) {
    const QString home = QDir::homePath();
    if (path == home) return "~";
    // The slash belongs to the test: with the home folder "/home/an", "/home/annex/x" stays as it
    // is, while "/home/an/x.log" becomes "~/x.log".
    if (path.startsWith(home + '/')) return "~" + path.mid(home.size());
    return path;
}

void LogPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icon is drawn in a fixed colour and has to be made again for a new palette. The null
    // check covers a change that arrives before the toolbar is built.
    if (event->type() == QEvent::PaletteChange && revealAction_)
        revealAction_->setIcon(Symbol::icon("doc.text.magnifyingglass", Theme::colour("primaryText"), 16));
}

void LogPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window
    // returns; only a show from within the app reads the log again.
    if (!event->spontaneous()) reload();
}

void LogPage::reload() {
    // If read 5 starts while read 4 is still running, 4 finds reads_ at 5 when it finishes and is
    // dropped, in whatever order the two end.
    const int read = ++reads_;
    auto* watcher = new QFutureWatcher<std::vector<LogEntry>>(this);
    connect(watcher, &QFutureWatcher<std::vector<LogEntry>>::finished, this, [this, watcher, read] {
        // Comes before the early return so that a dropped read's watcher goes too. Deletion waits
        // for the event loop, so result() below can still be called.
        watcher->deleteLater();
        if (read != reads_) return;
        items_ = watcher->result();
        fill();
    });
    // The future is set after connecting, so the finish cannot be missed. The task holds copies of
    // the reader and the path and never touches the page, which may be gone before it ends.
    watcher->setFuture(QtConcurrent::run([reader = reader_, log = file_] { return reader(log); }));
}

void LogPage::fill() {
    // Unlike clear(), this leaves the header items in place, and fitHeader() needs the one of
    // column 3.
    table_->clearContents();
    table_->setRowCount(int(items_.size()));
    // The app's fonts draw digits at one width already.
    for (int r = 0; r < int(items_.size()); ++r) {
        const LogEntry& entry = items_[size_t(r)];
        table_->setCellWidget(r, 0, cellText(time(entry.timestamp), "logTime"));
        table_->setCellWidget(r, 1, cellText(ActionLog::shownAction(entry), "logAction"));
        // Only a name can outgrow any row: three lines at most.
        table_->setCellWidget(
            r, 2, cellText(ActionLog::shownTargetParts(entry), "logTarget", Theme::TextStyle::body, "primaryText", 3));
        table_->setCellWidget(r, 3, cellText(bytesText(entry.freed), "logFreed"));
        table_->setCellWidget(r, 4, resultCell(entry));
    }
    // The order matters: the header's text affects the width its column needs, and the rows'
    // heights depend on the final column widths.
    fitHeader();
    columns_->fit();
    fitRows();
    stack_->setCurrentWidget(items_.empty() ? empty_ : list_);
}

void LogPage::fitHeader() {
    QTableWidgetItem* item = table_->horizontalHeaderItem(3);
    const QString oneLine = QCoreApplication::translate("Tolvane", "RAM (ước tính)");
    QHeaderView* header = table_->horizontalHeader();
    const QFontMetrics metrics(header->font());
    int shownWidth = 0; // of the header's widest line as it stands
    for (const QString& line : item->text().split(QLatin1Char('\n')))
        shownWidth = std::max(shownWidth, metrics.horizontalAdvance(line));
    int wanted = 0;
    for (int c = 0; c < table_->columnCount(); ++c) {
        int hint = header->sectionSizeHint(c);
        // The hint belongs to the header as it stands, so its widest line is swapped for the
        // one-line text. A hint of 80 with a widest line of 60 and a one-line width of 110 gives
        // 130, the same as when one line is already shown. The choice therefore does not flip back
        // and forth.
        if (c == 3) hint += metrics.horizontalAdvance(oneLine) - shownWidth;
        wanted += std::max(hint, TableColumns::wantedWidth(table_, c));
    }
    const QString text = wanted > table_->viewport()->width() ? twoLines(oneLine) : oneLine;
    if (item->text() != text) item->setText(text);
}

void LogPage::scheduleRows() {
    // One column fit can resize several sections; the first schedules the pass and the others find
    // it pending.
    if (rowsPending_) return;
    rowsPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // fill() may have called fitRows() directly in the meantime, which clears the flag and
        // leaves nothing to do.
        if (rowsPending_) fitRows();
    });
}

void LogPage::fitRows() {
    rowsPending_ = false;
    for (int r = 0; r < table_->rowCount(); ++r) {
        int height = 0;
        for (int c = 0; c < table_->columnCount(); ++c)
            if (QWidget* cell = table_->cellWidget(r, c))
                height = std::max(height, cell->heightForWidth(table_->columnWidth(c)));
        if (height > 0 && table_->rowHeight(r) != height) table_->setRowHeight(r, height);
    }
}

bool LogPage::eventFilter(QObject* watched, QEvent* event) {
    // Only the header is settled here. The event is passed on, so the columns' own filter still
    // sees the resize and fits them to the new header.
    if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize) fitHeader();
    return QWidget::eventFilter(watched, event);
}

QStringList LogPage::wrapped(const QString& text, const QFontMetricsF& metrics, qreal width, int maxLines,
                             const QString& kept) {
    return wrap(text, kept, metrics, width, maxLines).lines;
}

void LogPage::reveal() {
    // The answer may come after the page is gone. The guarded pointer is then null and the
    // callback does nothing.
    QPointer<LogPage> self(this);
    revealInFileManager(file_, [self](bool shown) {
        // A reveal that works also hides the message left by an earlier failure.
        if (auto* error = self ? self->findChild<QLabel*>("revealError") : nullptr) error->setVisible(!shown);
    });
}

} // namespace tolvane

// The action-log page: the newest 300 entries of the user's action log, read
// again off the GUI thread each time the page is shown (what it showed before,
// or its empty state, stays meanwhile), with the log file's path and a way to
// show that file in the file manager.
#pragma once

#include "base/Time.hpp"
#include "services/ActionLog.hpp"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QFontMetricsF;
class QStackedLayout;
class QTableWidget;
class QToolBar;

namespace tolvane {

class TableColumns;

class LogPage : public QWidget {
    Q_OBJECT
  public:
    // Reads the newest entries of a log; runs on the thread pool.
    using Reader = std::function<std::vector<LogEntry>(const QString& logFile)>;
    static constexpr int shownEntries = 300;

    // `logFile` defaults to the user's action log.
    explicit LogPage(QString logFile = ActionLog::file(), QWidget* parent = nullptr);
    // With its own reader (tests hold it to look at the page meanwhile).
    LogPage(QString logFile, Reader reader, QWidget* parent = nullptr);

    // "dd/MM HH:mm" by en_GB rules in the system time zone, whatever the user's region.
    static QString time(TimePoint date);
    // A byte change with a minus sign when negative and none otherwise ("-100 MB", "0 MB").
    static QString signedBytes(int64_t n);
    // Green outcomes: those beginning with "Đã", "Xong", and a slot released without stopping anything.
    static bool isSuccess(const QString& outcome);
    // A path with the home folder written as "~".
    static QString abbreviated(const QString& path);
    // A cell's text, then `kept`, in lines no wider than `width`: broken at
    // spaces, never inside a figure and its unit, an arrow and its size, or
    // "(PID n)"; a word wider than a line is broken after its last "/" that
    // fits, else where the line ends. Past `maxLines` (0: no limit) the text
    // gives way: cut with an ellipsis, `kept` (a target's words that tell it
    // apart) kept whole.
    static QStringList wrapped(const QString& text, const QFontMetricsF& metrics, qreal width, int maxLines = 0,
                               const QString& kept = {});

    const std::vector<LogEntry>& items() const { return items_; }
    // The page's toolbar action "Hiện tệp nhật ký".
    QAction* revealAction() const { return revealAction_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The page's parts: the toolbar with its reveal action, the table with
    // its columns' fitting, and the footer with the log's path.
    QToolBar* buildToolbar();
    QTableWidget* buildTable();
    QWidget* buildFooter();
    void reload();
    void fill();
    void reveal();
    // The amount's header on two lines while the row cannot show every text
    // on one: its one-line header alone would hold its column twice as wide
    // as its figures.
    void fitHeader();
    // Each row as tall as its tallest cell at the columns' widths.
    void fitRows();
    void scheduleRows();

    QString file_;
    Reader reader_;
    int reads_ = 0; // the newest read's number: an older one's result is dropped
    std::vector<LogEntry> items_;
    QToolBar* toolbar_ = nullptr;
    QAction* revealAction_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* list_ = nullptr;
    QTableWidget* table_ = nullptr;
    TableColumns* columns_ = nullptr;
    bool rowsPending_ = false;
};

} // namespace tolvane

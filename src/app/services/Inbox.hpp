// The app's own list of the notifications it raised: newest first, at most 7
// days and 100 entries, kept in thong-bao.json of the data folder. Titles and
// bodies are kept as keys and values and shown in the display language.
#pragma once

#include "services/NoticeText.hpp"
#include "services/Page.hpp"
#include "base/Time.hpp"
#include "readings/Thresholds.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tolvane {

struct InboxEntry {
    QString id; // upper-case UUID
    TimePoint date = 0;
    int level = 0; // a Level raw value
    QString title; // as shown: titleText in the display language
    QString body;
    QString page; // a Page raw value
    bool read = false;
    std::optional<QString> metric; // a Metric raw value
    std::optional<TimePoint> resolvedAt;
    // As stored. Entries of builds that kept only the shown texts have their
    // title read back through a table of the notice titles; a text the table
    // does not know stays as it was written.
    NoticeText titleText;
    NoticeText bodyText;

    bool operator==(const InboxEntry&) const = default;
};

class Inbox final : public QObject {
    Q_OBJECT
  public:
    using Clock = std::function<TimePoint()>;

    // The process's inbox on $HOME/.local/share/Tolvane/thong-bao.json, loaded on first use.
    static Inbox& shared();
    static QString defaultFile();

    // An inbox on any file (tests); loads it at once.
    explicit Inbox(QString file, Clock clock = Time::now, QObject* parent = nullptr);

    const std::vector<InboxEntry>& entries() const { return entries_; }
    void setEntries(std::vector<InboxEntry> entries); // emits changed
    std::vector<InboxEntry> unread() const;
    bool isPreview() const { return preview_; }
    QString file() const { return file_; }

    void markRead(const QString& id);
    void markAllRead();
    // Ends the entries whose metric is back to ok (or missing from `levels`).
    void resolve(const std::map<Metric, Level>& levels);
    void loadPreview();
    // Adds one entry the way every notifier does: drops the newest same-title
    // entry of the last 600 s, inserts at the front, trims, saves.
    void add(Level level, const NoticeText& title, const NoticeText& body, Page page, std::optional<Metric> metric,
             bool alreadyOver);
    void save();

    // Entries of the last 7 days (inclusive), then the first 100.
    static std::vector<InboxEntry> trimmed(std::vector<InboxEntry> entries, TimePoint now);
    // The file's JSON and back; none when any entry breaks the format. Each
    // entry also keeps its shown title and body, which builds before the
    // stored keys read.
    static QByteArray encode(const std::vector<InboxEntry>& entries);
    static std::optional<std::vector<InboxEntry>> decode(const QByteArray& bytes);

  Q_SIGNALS:
    void changed();

  private:
    void load();
    QString file_;
    Clock clock_;
    std::vector<InboxEntry> entries_;
    bool preview_ = false;
    bool damagedOnDisk_ = false; // set aside before the next save overwrites it
};

} // namespace tolvane

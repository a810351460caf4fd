// The launch options that put the app into a chosen state right after start
// (previews, screenshots): --window [page], --size WxH, --welcome, --light,
// --dark, --preview-inbox, --palette, --preview-reward N, --capture-popover
// PATH (a picture of the popover content, then the app quits). The arguments and
// the welcome flag decide a list of steps, each after its own wait counted
// from the end of the step before; the task then runs them on the event loop.
// No stored setting is changed.
#pragma once

#include "services/Page.hpp"

#include <QObject>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tolvane {

class Monitor;

class LaunchTask final : public QObject {
    Q_OBJECT
  public:
    enum class Kind {
        selectPage,
        openWindow,
        resize,
        showWelcome,
        forceLight,
        forceDark,
        previewInbox,
        palette,
        reward,
        capturePopover
    };
    struct Step {
        int waitMs = 0; // before this step
        Kind kind = Kind::openWindow;
        Page page = Page::overview; // selectPage
        QSize size = QSize();       // resize
        uint64_t bytes = 0;         // reward
        QString path = QString();   // capturePopover
        bool operator==(const Step&) const = default;
    };

    // `arguments` is the whole command line, the program first; `welcomed` is
    // "daChao". `windowAnyway` opens the main window first when no option
    // does (a start without a tray host, a later start handed over), never
    // for a popover picture.
    static std::vector<Step> steps(const QStringList& arguments, bool welcomed, bool windowAnyway = false);
    // The two numbers of "900x600"; none unless exactly two pieces convert.
    static std::optional<QSize> parseSize(const QString& value);
    // An unsigned 64-bit decimal; none for anything else.
    static std::optional<uint64_t> parseCount(const QString& value);
    // Draws the popover content alone at pixel ratio 2 on the window
    // background and writes it as PNG; false when nothing was written.
    static bool capturePopover(Monitor& monitor, const QString& path);

    struct Hooks {
        std::function<void()> openWindow;  // show, raise and activate "chinh"
        std::function<void(QSize)> resize; // the main window's content size, when it exists
        std::function<void()> quit;        // the application's normal quit
    };
    LaunchTask(Monitor& monitor, std::vector<Step> steps, Hooks hooks, QObject* parent = nullptr);
    void start();
    bool finished() const { return next_ >= steps_.size(); }

  Q_SIGNALS:
    void stepDone(int index);
    void done();

  private:
    void runNext();
    void run(const Step& step);

    Monitor& monitor_;
    std::vector<Step> steps_;
    Hooks hooks_;
    size_t next_ = 0;
};

} // namespace tolvane

// One Tolvane per desktop session. The first start owns a name on the session
// bus and serves "Open"; a later start hands its command line over through it
// and ends, and the running app then shows its main window. Without a session
// bus every start runs on its own; the measurement lock still keeps a second
// run from writing measurements.
#pragma once

#include <QObject>
#include <QStringList>

namespace tolvane {

class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.tolvane.Tolvane")
  public:
    static inline const QString serviceName = QStringLiteral("io.tolvane.Tolvane");
    static inline const QString objectPath = QStringLiteral("/io/tolvane/Tolvane");

    enum class Claim {
        owner,      // this process owns the name and answers later starts
        handedOver, // a running Tolvane took the command line; this process should end
        alone       // no bus, or the owner did not answer: run without the name
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the name, or gives `arguments` (the whole command line, the
    // program first) to the process that has it.
    Claim claim(const QStringList& arguments);

  public Q_SLOTS:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Open(const QStringList& arguments);

  Q_SIGNALS:
    void openRequested(const QStringList& arguments);

  private:
    void release();
    bool owned_ = false;
    bool registered_ = false;
};

} // namespace tolvane

// The desktop preferences as read from a stand-in portal on a private session
// bus: the first answers arrive without blocking, SettingChanged is followed,
// and a test's forced reduced motion wins over the desktop.
#include "widgets/AppAppearance.hpp"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace tolvane;

class DesktopSchemeTest : public QObject {
    Q_OBJECT
    QProcess daemon_;
    QProcess portal_;

  private Q_SLOTS:
    void initTestCase() {
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        if (dbus.isEmpty()) QSKIP("dbus-daemon is not on PATH: no private session bus to test on");
        daemon_.start(dbus, {"--session", "--print-address=1", "--nofork"});
        QByteArray address;
        QTRY_VERIFY_WITH_TIMEOUT((address += daemon_.readAllStandardOutput()).contains('\n'), 10000);
        // Before anything in this process opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.trimmed());
        portal_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        portal_.start(QStringLiteral(TOLVANE_TEST_DRIVERS) + "/FakePortal",
                      {"org.freedesktop.appearance", "color-scheme", "1", "org.gnome.desktop.interface",
                       "enable-animations", "false"});
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += portal_.readAllStandardOutput()).contains("ready"), 10000);
    }

    void cleanupTestCase() {
        for (QProcess* p : {&portal_, &daemon_}) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    void followsThePortal() {
        DesktopScheme& scheme = DesktopScheme::shared();
        QTRY_VERIFY(scheme.dark());
        QTRY_VERIFY(scheme.reduceMotion());

        QSignalSpy changed(&scheme, &DesktopScheme::changed);
        portal_.write("org.gnome.desktop.interface enable-animations true\n"
                      "org.freedesktop.appearance color-scheme 0\n");
        QTRY_VERIFY(!scheme.dark());
        QVERIFY(!scheme.reduceMotion());
        QCOMPARE(changed.size(), 1); // the scheme, not the motion preference

        DesktopScheme::reduceMotionOverride() = true;
        QVERIFY(scheme.reduceMotion());
        DesktopScheme::reduceMotionOverride().reset();
        QVERIFY(!scheme.reduceMotion());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(DesktopSchemeTest)
#include "DesktopSchemeTest.moc"

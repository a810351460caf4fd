// The real tolvane, offscreen with a fresh HOME, asked for a popover picture:
// the PNG is twice the content's width and the app quits through its normal
// path (run marker removed); a path in a missing folder writes nothing and
// still quits; the option without a path takes no picture and keeps running.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

struct Run {
    QTemporaryDir home;
    QProcess app;

    QString marker() const { return home.filePath(".local/share/Tolvane/blackbox/running"); }

    void start(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        for (const char* name : {"TOLVANE_MEASUREMENTS_DIR", "TOLVANE_AGENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "TOLVANE_SHELL_TRACE", "TOLVANE_SHELL_TOUR"})
            env.remove(name);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LANGUAGE", "vi");
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(TOLVANE_APP_BINARY, arguments);
    }
    ~Run() {
        if (app.state() != QProcess::NotRunning) {
            ::kill(pid_t(app.processId()), SIGTERM);
            app.waitForFinished(20000);
        }
    }
};

} // namespace

class PopoverCaptureTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void writesThePictureAndQuits() {
        Run run;
        const QString picture = run.home.filePath("p.png");
        run.start({"--capture-popover", picture});
        QVERIFY(run.app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run.marker()), 10000);
        QVERIFY(run.app.waitForFinished(30000));
        QCOMPARE(run.app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.app.exitCode(), 0);
        QVERIFY(!QFile::exists(run.marker()));
        const QImage image(picture, "PNG");
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), 640);
        QVERIFY(image.height() > 200);
    }

    void aMissingFolderWritesNothingAndStillQuits() {
        Run run;
        const QString picture = run.home.filePath("missing/p.png");
        run.start({"--capture-popover", picture});
        QVERIFY(run.app.waitForStarted());
        QVERIFY(run.app.waitForFinished(30000));
        QCOMPARE(run.app.exitCode(), 0);
        QVERIFY(!QFile::exists(picture));
        QVERIFY(!QDir(run.home.filePath("missing")).exists());
        QVERIFY(!QFile::exists(run.marker()));
    }

    void withoutAPathTheAppKeepsRunning() {
        Run run;
        run.start({"--capture-popover"});
        QVERIFY(run.app.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run.marker()), 10000);
        // Past the picture's 6 s the app is still up and has written no picture anywhere in HOME.
        QVERIFY(!run.app.waitForFinished(9000));
        QVERIFY(QDir(run.home.path()).entryList({"*.png"}, QDir::Files).isEmpty());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(PopoverCaptureTest)
#include "PopoverCaptureTest.moc"

// `cmake --install` of this build into a temporary prefix: the programs, the
// desktop entry and the icon where the desktop looks for them, and a desktop
// entry that validates (when desktop-file-validate is installed).
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class InstallTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void installLaysOutTheProgramsAndTheDesktopEntry() {
        const QString cmake = QStandardPaths::findExecutable("cmake");
        if (cmake.isEmpty()) QSKIP("cmake is not on PATH");
        QTemporaryDir prefix;
        QProcess install;
        install.start(cmake, {"--install", TOLVANE_BINARY_DIR, "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        for (const char* file : {"bin/tolvane", "libexec/tolvane/tolvane-mcp"}) {
            const QFileInfo info(prefix.path() + "/" + file);
            QVERIFY2(info.isFile() && info.isExecutable(), file);
        }
        const QString desktop = prefix.path() + "/share/applications/tolvane.desktop";
        QVERIFY(QFileInfo(desktop).isFile());
        QVERIFY(QFileInfo(prefix.path() + "/share/icons/hicolor/scalable/apps/tolvane.svg").isFile());

        const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
        if (validate.isEmpty()) QSKIP("desktop-file-validate is not installed");
        QProcess check;
        check.start(validate, {desktop});
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"

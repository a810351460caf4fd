// One of this program's tests run again at twice the scale. Qt fixes the
// scale when the application starts, so the run is a fresh copy of the program.
#pragma once

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tolvane::apptest {

// Whether this run is the one at twice the scale.
inline bool atTwiceTheScale() { return qEnvironmentVariableIsSet("QT_SCALE_FACTOR"); }

struct ScaledRun {
    bool finished = false;
    bool passed = false;
    QString output;
};

// Runs `function` of `testClass` at QT_SCALE_FACTOR=2, waiting `timeout` ms at
// most. A run that failed has its output printed line by line: a single
// message this long would be cut.
inline ScaledRun runAtTwiceTheScale(const QString& testClass, const QString& function, int timeout) {
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {testClass, function});
    ScaledRun result;
    result.finished = run.waitForFinished(timeout);
    result.output = QString::fromUtf8(run.readAll());
    result.passed = result.finished && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    if (!result.passed)
        for (const QString& line : result.output.split(QLatin1Char('\n'))) qInfo().noquote() << line;
    return result;
}

} // namespace tolvane::apptest

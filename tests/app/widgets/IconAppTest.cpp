// Application icons from .desktop entries: an absolute Icon= path, a name of
// the icon theme, and the file-type icon when neither resolves; cached by path.
#include "widgets/IconApp.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tolvane;

namespace {

// A failed QVERIFY in a helper marks the test as failed but leaves only the helper, so the calling
// test still runs on. WriteOnly empties an existing file, which lets a test replace an entry, and
// the text is on disk once `f` closes on return.
void writeFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

void writePng(const QString& path, const QColor& colour) {
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(colour);
    QVERIFY(img.save(path));
}

// One pixel is enough to tell the icons apart, since each fixture image is a single solid colour
// and stays so when scaled from 48 to 32.
QColor centre(const QIcon& icon) { return icon.pixmap(32, 32).toImage().pixelColor(16, 16); }

} // namespace

class IconAppTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

  private Q_SLOTS:
    void initTestCase() {
        // A minimal icon theme holding one application icon.
        const QString theme = dir_.filePath("icons/fixture");
        QVERIFY(QDir().mkpath(theme + "/48x48/apps"));
        // The directory named here, its Size and the 48 pixel images of writePng have to agree, or
        // the theme lookup can miss the icon.
        writeFile(theme + "/index.theme",
                  "[Icon Theme]\nName=fixture\nDirectories=48x48/apps\n\n[48x48/apps]\nSize=48\nType=Fixed\n");
        writePng(theme + "/48x48/apps/fixture-editor.png", Qt::blue);
        // This replaces the whole search list. The theme is named only after its files are
        // written, so it is complete when first looked up.
        QIcon::setThemeSearchPaths({dir_.filePath("icons")});
        QIcon::setThemeName("fixture");
    }

    void anAbsoluteIconPathIsLoaded() {
        writePng(dir_.filePath("own.png"), Qt::red);
        const QString entry = dir_.filePath("own.desktop");
        // The action's own Icon= stands after the main one: a reader that took the last key,
        // whatever its group, would look for "other" and not show red.
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Own\nIcon=" + dir_.filePath("own.png").toUtf8() +
                             "\n\n[Desktop Action x]\nIcon=other\n");
        QCOMPARE(centre(IconApp::icon(entry)), QColor(Qt::red));
    }

    void aThemeNameIsLookedUpInTheIconTheme() {
        const QString entry = dir_.filePath("editor.desktop");
        // The spaces around "=" are deliberate: they must not become part of the key or the name.
        writeFile(entry, "[Desktop Entry]\nType=Application\nName=Editor\nIcon = fixture-editor\n");
        QCOMPARE(centre(IconApp::icon(entry)), QColor(Qt::blue));

        // Cached by path: a changed entry still shows the first icon.
        writeFile(entry,
                  "[Desktop Entry]\nType=Application\nName=Editor\nIcon=" + dir_.filePath("own.png").toUtf8() + "\n");
        QCOMPARE(centre(IconApp::icon(entry)), QColor(Qt::blue));
    }

    void anUnresolvedIconFallsBackToTheFileIcon() {
        for (const QByteArray& icon : {QByteArray("no-such-icon"), dir_.filePath("gone.png").toUtf8(), QByteArray()}) {
            // Each value gets its own file name, because results are cached by path and a shared
            // one would repeat the first answer.
            const QString entry = dir_.filePath("broken-" + QString::number(qHash(icon)) + ".desktop");
            writeFile(entry, "[Desktop Entry]\nType=Application\nName=Broken\nIcon=" + icon + "\n");
            const QIcon result = IconApp::icon(entry);
            QVERIFY(centre(result) != QColor(Qt::blue));
            QVERIFY(centre(result) != QColor(Qt::red));
        }
        // A path that is no entry at all, even a missing one, does not fail.
        IconApp::icon(dir_.filePath("missing/file"));
    }

    void aPathWithoutAnyIconStillDrawsOne() {
        IconApp view("/opt/NoSuchApp-" + QString::number(QCoreApplication::applicationPid()), 32);
        const QImage img = view.grab().toImage();
        // The corner pixel stands for the background, so the symbol must leave it unpainted.
        const QColor background = img.pixelColor(0, 0);
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) inked += img.pixelColor(x, y) != background ? 1 : 0;
        QVERIFY2(inked > 20, "the stand-in window symbol is drawn");
    }

    void theViewIsSquare() {
        // The entry on disk names the red own.png by now; the blue expected below comes from the
        // cache filled by aThemeNameIsLookedUpInTheIconTheme, which has to run first.
        IconApp view(dir_.filePath("editor.desktop"), 28);
        QCOMPARE(view.size(), QSize(28, 28));
        const QImage img = view.grab().toImage();
        QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::blue));
    }
};

#include "support/AppTestMain.hpp"
TOLVANE_TEST_MAIN(IconAppTest)
#include "IconAppTest.moc"

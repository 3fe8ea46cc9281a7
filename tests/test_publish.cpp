// qinglan-cloud publish --sign: a signed publish signs every update file, and a
// key that cannot sign stops the publish before the store changes.
#include "tests/support/CloudServer.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

TestLibrary Library(const QByteArray& update) {
    TestLibrary library;
    library.folders = {
        {QStringLiteral("data"), 1, {{QStringLiteral("0001甘草.html"), "<h2>甘草</h2>"}}},
        {QStringLiteral("update"), 7, {{QStringLiteral("Qinglan9.9.9.9"), update}}},
    };
    return library;
}

// Every file of a folder with its bytes, by relative path.
QMap<QString, QByteArray> Snapshot(const QString& dir) {
    QMap<QString, QByteArray> files;
    for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), ReadAll(path));
    }
    return files;
}

} // namespace

class TestPublish final : public QObject {
    Q_OBJECT

private slots:
    void aKeyThatCannotSignPublishesNothing() {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString store = dir.filePath(QStringLiteral("store"));
        const QString key = dir.filePath(QStringLiteral("signing.key"));
        QProcess keygen;
        keygen.start(CloudToolPath(), {QStringLiteral("keygen"), key});
        QVERIFY(keygen.waitForFinished(60000));
        QCOMPARE(keygen.exitCode(), 0);

        QVERIFY(Library("first build").WriteTo(source));
        QString output;
        QCOMPARE(RunPublish(source, store, &output, key), 0);
        const QMap<QString, QByteArray> published = Snapshot(store);
        // The update file and its signature, beside the data file and two listings.
        QCOMPARE(published.size(), 1 + 5);

        // A newer build, published with keys that cannot sign it.
        QVERIFY(Library("second build").WriteTo(source));
        const QString empty = dir.filePath(QStringLiteral("empty.key"));
        const QString notAKey = dir.filePath(QStringLiteral("text.key"));
        const QString folder = dir.filePath(QStringLiteral("folder.key"));
        QVERIFY(WriteFile(empty, {}));
        QVERIFY(WriteFile(notAKey, "-----BEGIN PRIVATE KEY-----\nnonsense\n"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& bad : {empty, notAKey, folder, dir.filePath(QStringLiteral("none"))}) {
            QString message;
            QCOMPARE(RunPublish(source, store, &message, bad), 1);
            QVERIFY2(message.contains(bad), qPrintable(message));
            QCOMPARE(Snapshot(store), published);
        }
    }
};

QTEST_GUILESS_MAIN(TestPublish)
#include "test_publish.moc"

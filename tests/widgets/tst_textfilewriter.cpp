// Writing a file whole (the project file and the exports): a read-only target is refused with
// the system's reason and keeps its content, a chain of links is followed to the file at its end
// and every link stays a link, a loop of links is refused, and the hidden parts that killed saves
// left in a folder are removed by the next export there, the user's own files left alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include "widgets/textfilewriter.h"

namespace {
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
QString reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
}  // namespace

class tst_TextFileWriter : public QObject
{
    Q_OBJECT

private slots:
    // A read-only file, directly or at the end of a link: refused with the system's reason (even
    // for a user the system would let write it), the file and its link as they were, no part
    // left beside it.
    void readOnlyTargetRefused_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("the file") << false;
        QTest::newRow("a link to it") << true;
    }
    void readOnlyTargetRefused()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("project.wquorvinocr"));
        QVERIFY(writeBytes(file, "old"));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        const QString link = dir.filePath(QStringLiteral("link.wquorvinocr"));
        QVERIFY(QFile::link(file, link));

        QString error;
        QVERIFY(!Quorvin::replaceFile(throughLink ? link : file, "new", &error));
        QCOMPARE(error, reason(EACCES));
        QCOMPARE(contentOf(file), QByteArray("old"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(file).permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    }

    // a -> b -> file: the file at the end gets the content, a and b stay links. A chain that ends
    // at a file not there yet makes it there.
    void chainOfLinksFollowed_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("to an existing file") << true;
        QTest::newRow("to a new file") << false;
    }
    void chainOfLinksFollowed()
    {
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("real")));
        const QString file = dir.filePath(QStringLiteral("real/subtitles.srt"));
        if (exists)
            QVERIFY(writeBytes(file, "old"));
        const QString b = dir.filePath(QStringLiteral("b.srt"));
        const QString a = dir.filePath(QStringLiteral("a.srt"));
        QVERIFY(QFile::link(file, b));
        QVERIFY(QFile::link(b, a));

        QString error;
        QVERIFY2(Quorvin::writeTextFile(a, QStringLiteral("new\n"), &error), qPrintable(error));
        QCOMPARE(contentOf(file), QByteArray("new\r\n"));
        QVERIFY(QFileInfo(a).isSymLink());
        QVERIFY(QFileInfo(b).isSymLink());
        QCOMPARE(QFileInfo(b).symLinkTarget(), file);
        // Nothing left beside the file.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("subtitles.srt")});
    }

    void loopOfLinksRefused()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString a = dir.filePath(QStringLiteral("a.srt"));
        const QString b = dir.filePath(QStringLiteral("b.srt"));
        QVERIFY(QFile::link(b, a));
        QVERIFY(QFile::link(a, b));
        QString error;
        QVERIFY(!Quorvin::replaceFile(a, "new", &error));
        QCOMPARE(error, reason(ELOOP));
        QVERIFY(QFileInfo(a).isSymLink() && QFileInfo(b).isSymLink());
    }

    // The hidden parts of killed saves, of any file of the folder, go; files of the same look
    // that the program did not make stay.
    void leftoversOfKilledSavesRemoved()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QStringList parts{QStringLiteral(".a.srt.1f2e3d4c.saving"), QStringLiteral(".b c.txt.0.saving"),
                                QStringLiteral(".project.wquorvinocr.deadbeef.saving")};
        const QStringList others{QStringLiteral("a.srt"), QStringLiteral(".config"), QStringLiteral(".notes.saving"),
                                 QStringLiteral(".a.srt.xyz.saving"), QStringLiteral(".a.srt.123456789.saving"),
                                 QStringLiteral("a.srt.1f2e.saving")};
        for (const QString &name : parts + others)
            QVERIFY(writeBytes(dir.filePath(name), "x"));
        Quorvin::removeSaveLeftovers(dir.path());
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QStringList expected = others;
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
    }
};

QTEST_MAIN(tst_TextFileWriter)
#include "tst_textfilewriter.moc"

#pragma once
// Shared helpers of the tests: where the media fixtures are, and their subtitle lists.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTest>

namespace TestSupport {

// A build made with AddressSanitizer (scripts/sanitize) runs several times slower. The media
// player plays in real time all the same, so what reaches a run through it depends on the
// machine keeping up: rows that compare such runs under extra load, or at fast playback rates,
// say so and skip there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// The folder the build made the fixtures in (see tests/fixtures/make_fixtures.sh).
inline QString fixturesDir() { return QString::fromLocal8Bit(qgetenv("QUORVIN_FIXTURES")); }
inline QString fixture(const QString &name) { return QDir(fixturesDir()).filePath(name); }

struct ExpectedSubtitle
{
    qint64 start = 0;
    qint64 end = 0;
    QString text;  // lines joined with "\n"
};

struct FixtureVideo
{
    QString path;
    int width = 0;
    int height = 0;
    int fps = 0;
    qint64 durationMs = 0;
    QString logo;
    QList<ExpectedSubtitle> subtitles;
};

// Reads NAME.json beside the fixture video NAME.mp4 ("latin_1280x720", "chinese_1280x720", ...).
inline FixtureVideo fixtureVideo(const QString &name)
{
    FixtureVideo video;
    QFile file(fixture(name + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return video;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    video.path = fixture(o.value(QLatin1String("video")).toString());
    video.width = o.value(QLatin1String("width")).toInt();
    video.height = o.value(QLatin1String("height")).toInt();
    video.fps = o.value(QLatin1String("fps")).toInt();
    video.durationMs = o.value(QLatin1String("duration_ms")).toInteger();
    video.logo = o.value(QLatin1String("logo")).toString();
    for (const QJsonValue &v : o.value(QLatin1String("subtitles")).toArray()) {
        const QJsonObject s = v.toObject();
        video.subtitles.append({s.value(QLatin1String("start")).toInteger(), s.value(QLatin1String("end")).toInteger(),
                                s.value(QLatin1String("text")).toString()});
    }
    return video;
}

// How long a test lets the event loop run to see that something does not happen (no request
// sent, no second dialog, no second load). What could still come comes from work already under
// way when the wait begins; a test that can wait for that work to end uses that instead.
inline constexpr int kQuietHorizonMs = 1000;

inline void waitForNothingMore()
{
    QTest::qWait(kQuietHorizonMs);
}

}  // namespace TestSupport

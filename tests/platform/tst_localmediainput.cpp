// The media probe and the sound decoder read only local files, like the video decoder: a stored
// path that is a network address or another FFmpeg protocol, or a local playlist that names a
// network address, is refused without any connection being made. A small listening socket on
// 127.0.0.1 counts the connections that would have been made.

#include "platform/audiodecoder.h"
#include "platform/mediaprobe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Accepts and at once closes every connection to 127.0.0.1:port(), counting them.
class CountingServer
{
public:
    CountingServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_fd, 8) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0) {
                    const int client = ::accept(m_fd, nullptr, nullptr);
                    if (client >= 0) {
                        ++m_connections;
                        ::close(client);
                    }
                }
            }
        });
    }
    ~CountingServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::atomic_bool m_stop{false};
    std::atomic_int m_connections{0};
    std::thread m_thread;
};

// One second of silence as 16 kHz mono 16-bit PCM in a WAV container.
QByteArray silentWav()
{
    const quint32 dataBytes = 16000 * 2;
    QByteArray b;
    auto u32 = [&b](quint32 v) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    };
    auto u16 = [&b](quint16 v) {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    };
    b.append("RIFF");
    u32(36 + dataBytes);
    b.append("WAVEfmt ");
    u32(16);
    u16(1);          // PCM
    u16(1);          // mono
    u32(16000);      // samples per second
    u32(16000 * 2);  // bytes per second
    u16(2);          // bytes per frame
    u16(16);         // bits per sample
    b.append("data");
    u32(dataBytes);
    b.append(QByteArray(int(dataBytes), '\0'));
    return b;
}

}  // namespace

class TestLocalMediaInput : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_wav;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_wav = m_dir.filePath(QStringLiteral("silence.wav"));
        QFile file(m_wav);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(silentWav());
    }

    void localFileIsRead()
    {
        QCOMPARE(Quorvin::probeMediaDurationMs(m_wav), qint64(1000));
        Quorvin::AudioDecoder decoder;
        qint64 samples = 0;
        const auto result = decoder.decode(m_wav, 0, [&](qint64, const float *, int n) {
            samples += n;
            return true;
        });
        QCOMPARE(result, Quorvin::AudioDecoder::Result::Finished);
        QCOMPARE(samples, qint64(16000));
    }

    void otherInputsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("network address") << "http";
        QTest::newRow("local playlist naming a network address") << "playlist";
        QTest::newRow("concat protocol over local files") << "concat";
        QTest::newRow("folder") << "folder";
    }
    void otherInputsAreRefused()
    {
        QFETCH(QString, kind);
        CountingServer server;
        QVERIFY(server.port() > 0);
        const QString address = QStringLiteral("http://127.0.0.1:%1/silence.wav").arg(server.port());
        QString path;
        if (kind == QLatin1String("http")) {
            path = address;
        } else if (kind == QLatin1String("playlist")) {
            path = m_dir.filePath(QStringLiteral("list.m3u8"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + address.toUtf8() + "\n#EXT-X-ENDLIST\n");
        } else if (kind == QLatin1String("concat")) {
            path = QStringLiteral("concat:") + m_wav + QLatin1Char('|') + m_wav;
        } else {
            path = m_dir.path();
        }

        QCOMPARE(Quorvin::probeMediaDurationMs(path), qint64(0));
        Quorvin::AudioDecoder decoder;
        int buffers = 0;
        const auto result = decoder.decode(path, 0, [&](qint64, const float *, int) {
            ++buffers;
            return true;
        });
        QCOMPARE(result, Quorvin::AudioDecoder::Result::Failed);
        QCOMPARE(buffers, 0);
        QVERIFY(!decoder.errorText().isEmpty());
        QTest::qWait(100);  // a connection made at the very end would still be counted
        QCOMPARE(server.connections(), 0);
    }

    // A FIFO never gets a writer here: neither the file itself nor a segment that a playlist
    // names may wait for one. Each is refused, and the sound decoder says the file is not one
    // it can read.
    void fifosAreNeverWaitedFor_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("unsupported");  // the decoder reports the path itself as no file
        QTest::newRow("FIFO") << "fifo" << true;
        QTest::newRow("playlist naming a FIFO") << "playlist" << false;
    }
    void fifosAreNeverWaitedFor()
    {
        QFETCH(QString, kind);
        QFETCH(bool, unsupported);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("segment.ts"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString path = fifo;
        if (kind == QLatin1String("playlist")) {
            path = dir.filePath(QStringLiteral("list.m3u8"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nsegment.ts\n#EXT-X-ENDLIST\n");
        }
        QCOMPARE(Quorvin::probeMediaDurationMs(path), qint64(0));
        Quorvin::AudioDecoder decoder;
        int buffers = 0;
        const auto result = decoder.decode(path, 0, [&](qint64, const float *, int) {
            ++buffers;
            return true;
        });
        QCOMPARE(result, Quorvin::AudioDecoder::Result::Failed);
        QCOMPARE(buffers, 0);
        QCOMPARE(decoder.unsupportedFile(), unsupported);
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaInput)
#include "tst_localmediainput.moc"

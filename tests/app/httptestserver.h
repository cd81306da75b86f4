#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the tests of the update check and the model downloads.
// It runs on a thread of its own, so that blocking clients on the test's thread and Qt's network
// access manager on the GUI thread can both talk to it. Each answer is a Route: a status, a body
// sent whole or in timed chunks, an optional redirect, a delay, or no answer at all. A route
// with `ranges` answers a Range request with 206 and the asked part. Every request is recorded.
// Given a TLS configuration it speaks HTTPS instead (see localTls() for one a client can trust).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>

namespace TestHttp {

struct Route
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/octet-stream";
    QByteArray location;       // a redirect target (with status 301/302/307)
    int delayMs = 0;           // before the head is sent
    bool neverAnswer = false;  // accept, read, and keep silent
    bool sendLength = true;    // Content-Length; without it the body ends when the connection closes
    int chunkBytes = 0;        // > 0: the body goes out in chunks of this size ...
    int chunkIntervalMs = 0;   // ... one every this many ms
    bool ranges = false;       // honour "Range: bytes=N-"
    int sendOnly = -1;         // >= 0: only this many bytes of the body go out (the head still announces all) ...
    bool hangAfter = false;    // ... and then the connection stays open and silent instead of closing
    bool endless = false;      // with chunkBytes/chunkIntervalMs: the body is sent again and again, never ending
    qint64 streamBytes = 0;    // > 0: the body is sent again and again up to this many bytes, as fast as the client
                               // takes them (never more than 1 MB waiting in the server); with `endless`, without end
    QByteArray extraHeaders;   // further header lines, each ending in "\r\n"
};

struct Request
{
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
};

class Worker : public QObject
{
public:
    QMutex mutex;
    QHash<QByteArray, Route> routes;
    QList<Request> requests;
    QSslConfiguration tls;               // null: plain HTTP
    std::unique_ptr<QTcpServer> server;  // made and used on the worker's thread
    QList<QPointer<QTcpSocket>> silent;  // kept open by neverAnswer routes
    std::atomic<qint64> streamed{0};       // body bytes handed to the sockets of streamBytes routes

    void start()
    {
        if (tls.isNull()) {
            server = std::make_unique<QTcpServer>();
        } else {
            auto *secure = new QSslServer;
            secure->setSslConfiguration(tls);
            server.reset(secure);
        }
        server->listen(QHostAddress::LocalHost, 0);
        // A TLS connection becomes pending only once its handshake is done, after newConnection.
        connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const int end = buffer->indexOf("\r\n\r\n");
                    if (end < 0 || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    answer(socket, buffer->left(end));
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        Route route;
        bool found = false;
        {
            QMutexLocker locker(&mutex);
            requests.append(request);
            const auto it = routes.constFind(request.path);
            found = it != routes.constEnd();
            if (found)
                route = *it;
        }
        if (!found) {
            route.status = 404;
            route.body = "not found";
        }
        if (route.neverAnswer) {
            silent.append(socket);
            return;
        }
        QTimer::singleShot(route.delayMs, socket, [this, socket, route, request] { sendAnswer(socket, route, request); });
    }

    void sendAnswer(QTcpSocket *socket, Route route, const Request &request)
    {
        QByteArray body = route.body;
        QByteArray extra;
        const QByteArray range = request.headers.value("range");
        if (route.ranges && route.status == 200 && range.startsWith("bytes=")) {
            const qint64 from = range.mid(6).split('-').value(0).toLongLong();
            if (from > 0 && from < body.size()) {
                extra = "Content-Range: bytes " + QByteArray::number(from) + '-' + QByteArray::number(body.size() - 1) + '/'
                    + QByteArray::number(body.size()) + "\r\n";
                body = body.mid(from);
                route.status = 206;
            }
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
        out += "Content-Type: " + route.contentType + "\r\nConnection: close\r\n" + extra + route.extraHeaders;
        if (!route.location.isEmpty())
            out += "Location: " + route.location + "\r\n";
        if (route.sendLength)
            out += "Content-Length: " + QByteArray::number(route.streamBytes > 0 ? route.streamBytes : body.size()) + "\r\n";
        out += "\r\n";
        socket->write(out);
        if (route.sendOnly >= 0) {
            socket->write(body.left(route.sendOnly));
            if (route.hangAfter) {
                silent.append(socket);
                socket->flush();
            } else {
                finish(socket);
            }
            return;
        }
        if (route.streamBytes > 0 && !body.isEmpty()) {
            // Topped up whenever the socket has written some: the client's reading paces it.
            auto left = std::make_shared<qint64>(route.streamBytes);
            const auto topUp = [this, socket, body, left, endless = route.endless] {
                while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)
                       && (endless || *left > 0)) {
                    const qint64 n = endless ? body.size() : std::min<qint64>(body.size(), *left);
                    socket->write(body.constData(), n);
                    streamed += n;
                    *left -= n;
                }
                if (!endless && *left <= 0 && socket->bytesToWrite() == 0 && socket->state() == QAbstractSocket::ConnectedState)
                    finish(socket);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
            topUp();
            return;
        }
        if (route.endless && route.chunkBytes > 0 && !body.isEmpty()) {
            auto *timer = new QTimer(socket);
            timer->setInterval(route.chunkIntervalMs);
            auto offset = std::make_shared<qint64>(0);
            connect(timer, &QTimer::timeout, socket, [socket, body, timer, offset, route] {
                if (socket->state() != QAbstractSocket::ConnectedState) {
                    timer->stop();
                    return;
                }
                if (socket->bytesToWrite() > 4 * route.chunkBytes)
                    return;  // the client reads slower than this sends
                QByteArray chunk;
                while (chunk.size() < route.chunkBytes) {
                    const QByteArray piece = body.mid(*offset % body.size(), route.chunkBytes - chunk.size());
                    chunk += piece;
                    *offset += piece.size();
                }
                socket->write(chunk);
            });
            timer->start();
            return;
        }
        if (route.chunkBytes <= 0 || body.isEmpty()) {
            socket->write(body);
            finish(socket);
            return;
        }
        auto rest = std::make_shared<QByteArray>(body);
        auto *timer = new QTimer(socket);
        timer->setInterval(route.chunkIntervalMs);
        connect(timer, &QTimer::timeout, socket, [this, socket, rest, timer, route] {
            if (socket->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            socket->write(rest->left(route.chunkBytes));
            rest->remove(0, route.chunkBytes);
            if (rest->isEmpty()) {
                timer->stop();
                finish(socket);
            }
        });
        timer->start();
    }

    static void finish(QTcpSocket *socket)
    {
        socket->flush();
        socket->disconnectFromHost();
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 404: return "Not Found";
        default: return "Status";
        }
    }
};

// A certificate for 127.0.0.1 with its key, made for these tests alone (valid 2000-2999), and the
// server configuration that uses it. A client trusts it once it is among its CA certificates.
inline QSslCertificate localCertificate()
{
    static const QByteArray pem = "-----BEGIN CERTIFICATE-----\n"
                                  "MIIBTjCB9qADAgECAhQfRgOtmxgESfMD7/LJ4C8DHy+odTAKBggqhkjOPQQDAjAU\n"
                                  "MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjk5OTEyMzEw\n"
                                  "MDAwMDBaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49\n"
                                  "AwEHA0IABEC+ohS23vij4fSFq0JYLKNRaQF8Nc3WtvOCKpVWFSugjJ+s3BH+Dfvo\n"
                                  "SitG18UPzMxEeTNq7m2JNCgb+OZdaT2jJDAiMA8GA1UdEwEB/wQFMAMBAf8wDwYD\n"
                                  "VR0RBAgwBocEfwAAATAKBggqhkjOPQQDAgNHADBEAiA5GAAXeaT4rI8xhMDFYlP3\n"
                                  "Dnzl3CJKwnW+t3V9kt5McAIgHv8WQD3FmEFipazjWDrT8Fa7DDRl8+BAbA0nI+09\n"
                                  "ItI=\n"
                                  "-----END CERTIFICATE-----\n";
    return QSslCertificate(pem, QSsl::Pem);
}
inline QSslConfiguration localTls()
{
    static const QByteArray pem = "-----BEGIN PRIVATE KEY-----\n"
                                  "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgyWOEEOv6Y2SPRVAh\n"
                                  "sk/XRskn86+hj4/TWc7TcFPGX/yhRANCAARAvqIUtt74o+H0hatCWCyjUWkBfDXN\n"
                                  "1rbzgiqVVhUroIyfrNwR/g376EorRtfFD8zMRHkzau5tiTQoG/jmXWk9\n"
                                  "-----END PRIVATE KEY-----\n";
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(localCertificate());
    config.setPrivateKey(QSslKey(pem, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients show no certificate
    return config;
}

class Server
{
public:
    // A null `tls` (the default): plain HTTP.
    explicit Server(const QSslConfiguration &tls = QSslConfiguration())
    {
        m_worker = new Worker;
        m_worker->tls = tls;
        m_worker->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_worker, [this] { m_worker->start(); }, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(m_worker, [this] { m_port = m_worker->server->serverPort(); }, Qt::BlockingQueuedConnection);
        m_scheme = tls.isNull() ? "http" : "https";
    }
    ~Server()
    {
        QMetaObject::invokeMethod(m_worker, [this] {
            m_worker->server->close();
            m_worker->server.reset();
            for (const QPointer<QTcpSocket> &s : std::as_const(m_worker->silent))
                if (s)
                    s->abort();
            delete m_worker;
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    QByteArray base() const { return m_scheme + "://127.0.0.1:" + QByteArray::number(m_port); }
    QString url(const QByteArray &path) const { return QString::fromLatin1(base() + path); }

    void setRoute(const QByteArray &path, const Route &route)
    {
        QMutexLocker locker(&m_worker->mutex);
        m_worker->routes.insert(path, route);
    }
    // Body bytes the streamBytes routes have handed to their sockets so far.
    qint64 streamedBytes() const { return m_worker->streamed.load(); }
    QList<Request> requests() const
    {
        QMutexLocker locker(&m_worker->mutex);
        return m_worker->requests;
    }
    QList<Request> requestsFor(const QByteArray &path) const
    {
        QList<Request> out;
        for (const Request &r : requests())
            if (r.path == path)
                out.append(r);
        return out;
    }

private:
    QThread m_thread;
    Worker *m_worker = nullptr;
    quint16 m_port = 0;
    QByteArray m_scheme;
};

// Some bytes that are not all alike, so that a shifted or doubled part shows.
inline QByteArray patternBytes(int size, char seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 7 + i / 251) & 0xff);
    return bytes;
}

}  // namespace TestHttp

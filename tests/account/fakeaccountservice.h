#pragma once
// A small HTTP/1.1 service on 127.0.0.1 that stands in for the account and translation web
// service in the tests. It records every request (method, path, headers, body) and answers each
// path as it was told: a status, a body, a delay, or no answer at all. One request per connection
// ("Connection: close"). GUI thread.

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

struct FakeRequest
{
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
};

struct FakeResponse
{
    int status = 200;
    QByteArray body;
    int delayMs = 0;
    bool never = false;  // keep the connection open and answer nothing
    QByteArray location;  // a redirect's target (with a 3xx status)
    bool sendLength = true;  // without Content-Length the body ends when the connection closes
    int trickleMs = 0;  // > 0: the whole answer goes out one byte every this many ms

    static FakeResponse json(const QJsonObject &o, int status = 200)
    {
        FakeResponse r;
        r.status = status;
        r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
        return r;
    }
    static FakeResponse raw(int status, const QByteArray &body)
    {
        FakeResponse r;
        r.status = status;
        r.body = body;
        return r;
    }
    static FakeResponse redirect(int status, const QByteArray &target)
    {
        FakeResponse r;
        r.status = status;
        r.location = target;
        return r;
    }
    static FakeResponse silent()
    {
        FakeResponse r;
        r.never = true;
        return r;
    }
};

Q_DECLARE_METATYPE(FakeResponse)

// No Q_OBJECT: it lives in a header that the test executables include, outside moc's view.
class FakeAccountService : public QObject
{
public:
    explicit FakeAccountService(QObject *parent = nullptr)
        : QObject(parent)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

    // The answer to every request of that path (whatever the method).
    void respond(const QString &path, const FakeResponse &response) { m_responses.insert(path, response); }

    QList<FakeRequest> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    void accept(QTcpSocket *socket)
    {
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [buffer] { delete buffer; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const int headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
            FakeRequest request;
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.path = QString::fromUtf8(first.value(1));
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines[i].indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            const int length = request.headers.value("content-length").toInt();
            if (buffer->size() < headerEnd + 4 + length)
                return;
            request.body = buffer->mid(headerEnd + 4, length);
            buffer->clear();
            m_requests.append(request);

            const FakeResponse response = m_responses.value(request.path, FakeResponse::raw(404, "{}"));
            if (response.never)
                return;
            QPointer<QTcpSocket> target(socket);
            QTimer::singleShot(response.delayMs, this, [target, response] {
                if (!target)
                    return;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status)
                                 + "\r\nContent-Type: application/json\r\n";
                if (response.sendLength)
                    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                if (!response.location.isEmpty())
                    out += "Location: " + response.location + "\r\n";
                out += "Connection: close\r\n\r\n" + response.body;
                if (response.trickleMs > 0) {
                    auto *timer = new QTimer(target);
                    auto sent = std::make_shared<int>(0);
                    QObject::connect(timer, &QTimer::timeout, target, [target, timer, sent, out] {
                        target->write(out.mid((*sent)++, 1));
                        if (*sent >= out.size()) {
                            timer->stop();
                            target->disconnectFromHost();
                        }
                    });
                    timer->start(response.trickleMs);
                    return;
                }
                target->write(out);
                target->disconnectFromHost();
            });
        });
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    QTcpServer m_server;
    QHash<QString, FakeResponse> m_responses;
    QList<FakeRequest> m_requests;
};

#include "account/usermodule.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>

#include "account/loginwindow.h"
#include "account/tokenkeyring.h"
#include "account/accountlogging.h"
#include "constants/constants.h"
#include "platform/machineid.h"

namespace {

UserModule *s_instance = nullptr;

// Stands in for the machine identifier where the system keeps none. It must never change: older
// versions scrambled the stored token with it.
constexpr char kFallbackMachineId[] = "quorvinocr-no-machine-id-0001";
// Key of the hash that turns the machine identifier into the identifier the service sees, so
// that the raw machine identifier never leaves the machine and other programs' values differ.
constexpr char kDeviceIdKey[] = "quorvinocr/device_uuid/v1";

QString rawMachineId()
{
    const QByteArray id = Quorvin::machineUniqueId();
    return id.isEmpty() ? QString::fromLatin1(kFallbackMachineId) : QString::fromUtf8(id);
}

// The operation a request was sent for travels with it, so the router needs no URL comparison.
constexpr QNetworkRequest::Attribute kOperationAttribute = QNetworkRequest::User;
// Why the client aborted a reply itself, as the text to show.
constexpr char kAbortReasonProperty[] = "quorvinAbortReason";

QByteArray bodyBytes(const QJsonObject &body) { return QJsonDocument(body).toJson(QJsonDocument::Indented); }

}  // namespace

UserModule *UserModule::instance(QObject *parent)
{
    if (!s_instance)
        new UserModule(parent);
    return s_instance;
}

UserModule::UserModule(QObject *parent)
    : QObject(parent)
{
    if (s_instance) {
        qCWarning(lcAccount) << "错误对象已经在运行了: UserModule instance already exists; this second one stays inert";
        m_inert = true;
        return;
    }
    clientType = QString::fromLatin1(kClientType);
    deviceName = QSysInfo::machineHostName();
    deviceId = getDeviceId();
    tokenKey = QString::fromLatin1(kLegacyAuthTokenKey);
    m_keyring = new TokenKeyring(this);

    // A token that an older version left in the settings file moves into the keyring.
    QSettings settings = Quorvin::openSettings();
    if (settings.contains(tokenKey)) {
        const QString legacy = decodeToken(settings.value(tokenKey).toString(), rawMachineId());
        settings.remove(tokenKey);
        settings.sync();
        if (usableToken(legacy)) {
            token = legacy;
            m_tokenChangedSinceStart = true;
            m_keyring->write(legacy);
        }
    }
    if (token.isEmpty()) {
        connect(m_keyring, &TokenKeyring::readFinished, this, [this](const QString &stored) {
            // A log-in or sign-out during the read wins over what was stored before it.
            if (!m_tokenChangedSinceStart && usableToken(stored))
                token = stored;
        });
        m_keyring->startRead();
    }

    connect(&manager, &QNetworkAccessManager::finished, this, &UserModule::handleALLResponse);
    s_instance = this;
}

UserModule::~UserModule()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString UserModule::getDeviceId()
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(rawMachineId().toUtf8(), QByteArray(kDeviceIdKey),
                                                                 QCryptographicHash::Sha256)
                                   .toHex());
}

QString UserModule::encodeToken(QString plain, QString id)
{
    const QByteArray key = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
    QByteArray data = plain.toUtf8();
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
    return QString::fromLatin1(data.toBase64());
}

QString UserModule::decodeToken(QString stored, QString id)
{
    if (stored.isEmpty())
        return QString();
    const QByteArray key = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256);
    QByteArray data = QByteArray::fromBase64(stored.toLatin1());
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(data[i] ^ key[i % key.size()]);
    return QString::fromUtf8(data);
}

bool UserModule::usableToken(const QString &candidate)
{
    // The token travels in a header: a line break or other control character would split it.
    if (candidate.isEmpty())
        return false;
    for (QChar c : candidate) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QUrl UserModule::serviceBase()
{
    const QUrl fallback(QString::fromLatin1(kDefaultAccountServiceBase));
    const QString text = Quorvin::openSettings().value(QString::fromLatin1(kAccountServiceBaseKey)).toString();
    if (text.isEmpty())
        return fallback;
    QUrl url(text.endsWith(QLatin1Char('/')) ? text : text + QLatin1Char('/'), QUrl::StrictMode);
    bool ok = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() && !url.hasQuery()
              && !url.hasFragment();
    if (ok && url.scheme() == QLatin1String("http")) {
        // Plain http only to this machine (a local test service); the account's secrets never
        // travel unencrypted over a network.
        const QString host = url.host();
        ok = host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    } else if (ok) {
        ok = url.scheme() == QLatin1String("https");
    }
    if (!ok) {
        // The text itself is not shown: it may carry credentials.
        qCWarning(lcAccount) << "account service address refused (https, or http to this machine only); using the built-in one";
        return fallback;
    }
    return url;
}

const char *UserModule::pathOf(Operation op)
{
    switch (op) {
    case Operation::Login: return "api/v2/user/login/";
    case Operation::SignUp: return "api/v2/user/signin/";
    case Operation::SignUpCode: return "api/v1/user/mailcode/";
    case Operation::ResetCode:
    case Operation::NewPassword: return "api/v1/user/password/reset/";
    case Operation::TokenRefresh: return "api/v2/user/token/refresh/";
    case Operation::UserInfo: return "api/v2/user/user/";
    case Operation::Translation: return "api/v1/shop/utils/translation/";
    case Operation::None: break;
    }
    return "";
}

QNetworkRequest UserModule::makeRequest(Operation op, bool withToken, int transferTimeoutMs) const
{
    QNetworkRequest request(QUrl(serviceBase().toString() + QLatin1String(pathOf(op))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (withToken)
        request.setRawHeader("Token", token.toUtf8());
    if (transferTimeoutMs > 0)
        request.setTransferTimeout(transferTimeoutMs);
    // Passwords and the token travel in these requests: a redirect would re-send them to
    // wherever the answer points (an http 307 even re-sends the body), so none is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(kOperationAttribute, int(op));
    return request;
}

QNetworkReply *UserModule::send(Operation op, const QByteArray &verb, const QJsonObject &body, bool withToken,
                                int transferTimeoutMs)
{
    const QNetworkRequest request = makeRequest(op, withToken, transferTimeoutMs);
    QNetworkReply *reply = nullptr;
    if (verb == "GET")
        reply = manager.get(request);
    else if (verb == "POST")
        reply = manager.post(request, bodyBytes(body));
    else
        reply = manager.sendCustomRequest(request, verb, bodyBytes(body));
    // A transfer time-out does not end a reply that keeps sending: its size is bounded here.
    const qint64 limit = op == Operation::Translation ? kMaxTranslationReplyBytes : kMaxReplyBytes;
    // Nothing reads a reply before it has finished, so what has arrived is what it holds.
    // (downloadProgress comes at most every 100 ms, too late for a fast sender.)
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit)
            abortReply(reply, tr("服务器的回复过大"));
    });
    connect(reply, &QIODevice::readyRead, this, [reply, limit] {
        if (reply->bytesAvailable() > limit)
            abortReply(reply, tr("服务器的回复过大"));
    });
    // The password-reset calls wait with a deadline of their own.
    const int deadlineMs = op == Operation::Translation ? m_translationDeadlineMs
                           : (op == Operation::ResetCode || op == Operation::NewPassword) ? 0
                                                                                          : m_requestDeadlineMs;
    if (deadlineMs > 0) {
        auto *deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, reply, [reply, deadlineMs] {
            qCDebug(lcAccount) << "account request passed its deadline:" << reply->url().path();
            abortReply(reply, tr("请求超时：服务器 %1 秒内没有回复完").arg(deadlineMs / 1000.0));
        });
        deadline->start(deadlineMs);
    }
    return reply;
}

void UserModule::abortReply(QNetworkReply *reply, const QString &reason)
{
    if (reply->isFinished())
        return;
    reply->setProperty(kAbortReasonProperty, reason);
    reply->abort();
}

QString UserModule::replyFailure(QNetworkReply *reply)
{
    const QString reason = reply->property(kAbortReasonProperty).toString();
    if (!reason.isEmpty())
        return reason;
    if (reply->error() == QNetworkReply::OperationCanceledError)
        return tr("请求超时");  // the transfer time-out; every abort of our own gives its reason
    if (reply->error() != QNetworkReply::NoError)
        return reply->errorString();
    if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
        return tr("服务器把请求转到了别的地址，没有跟随");
    return QString();
}

UserModule::Answer UserModule::readAnswer(QNetworkReply *reply) const { return parseAnswer(reply->readAll()); }

UserModule::Answer UserModule::parseAnswer(const QByteArray &body)
{
    Answer answer;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    const QJsonValue code = doc.object().value(QLatin1String("code"));
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !code.isDouble()) {
        answer.msg = tr("服务器的回复无法识别");
        return answer;
    }
    answer.valid = true;
    answer.object = doc.object();
    answer.code = code.toInt();
    answer.msg = answer.object.value(QLatin1String("msg")).toString();
    return answer;
}

bool UserModule::deferUntilTokenLoaded(std::function<void()> call)
{
    // Without a keyring service no stored token can come: nothing to wait for.
    if (!m_keyring || !m_keyring->isReading() || !TokenKeyring::keyringAvailable())
        return false;
    // Connected after the handler that takes the token in, so the call sees it; the keyring's
    // guard ends the read within its limit, answer or not.
    connect(m_keyring, &TokenKeyring::readFinished, this, [call = std::move(call)] { call(); }, Qt::SingleShotConnection);
    return true;
}

bool UserModule::isLoggedIn() const { return loggedIn; }

bool UserModule::hasToken() const { return !token.isEmpty(); }

void UserModule::setToken(QString newToken)
{
    token = newToken;
    m_tokenChangedSinceStart = true;
    if (m_keyring)
        m_keyring->write(newToken);
}

void UserModule::login(QString email, QString password)
{
    if (m_inert)
        return;
    QJsonObject body{{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("device_uuid"), deviceId},
                     {QStringLiteral("client_type"), clientType},
                     {QStringLiteral("device_name"), deviceName}};
    send(Operation::Login, "POST", body, false, m_transferTimeoutMs);
    emit start_qProgressSig();
}

void UserModule::emailRegister(QString username, QString email, QString mailcode, QString password, QString invite)
{
    if (m_inert)
        return;
    QJsonObject body{{QStringLiteral("username"), username},
                     {QStringLiteral("email"), email},
                     {QStringLiteral("mailcode"), mailcode},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("invite"), invite}};
    send(Operation::SignUp, "POST", body, false, m_transferTimeoutMs);
    emit start_qProgressSig();
}

void UserModule::getRegisterCode(QString username, QString email)
{
    if (m_inert)
        return;
    QJsonObject body{{QStringLiteral("username"), username}, {QStringLiteral("email"), email}};
    send(Operation::SignUpCode, "POST", body, false, m_transferTimeoutMs);
    emit start_qProgressSig();
}

void UserModule::answerWhenDone(QNetworkReply *reply, void (UserModule::*outcome)(int, QString))
{
    // The reply's own time limit: an abort finishes the reply at once, with its error.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        qCDebug(lcAccount) << "account request timed out:" << reply->url().path();
        abortReply(reply, tr("请求超时"));
    });
    // Runs after the router (which the manager connected first) and reads what this call needs
    // before the reply is deleted.
    connect(reply, &QNetworkReply::finished, this, [this, reply, timer, outcome] {
        timer->stop();
        const QString failure = replyFailure(reply);
        reply->deleteLater();
        if (!failure.isEmpty()) {
            emit (this->*outcome)(-1, failure);
            return;
        }
        const Answer answer = parseAnswer(reply->isOpen() ? reply->readAll() : QByteArray());
        if (answer.valid && answer.code == 0)
            emit (this->*outcome)(0, QString());
        else
            emit (this->*outcome)(-1, answer.msg);
    });
    timer->start(m_waitMs);
}

void UserModule::getResetPasswordCode(QString email)
{
    if (email.isEmpty()) {
        emit resetPasswordCodeFinished(-1, tr("email is Empty"));
        return;
    }
    if (m_inert) {
        emit resetPasswordCodeFinished(-1, QString());
        return;
    }
    QJsonObject body{{QStringLiteral("email"), email}};
    answerWhenDone(send(Operation::ResetCode, "POST", body, false, 0), &UserModule::resetPasswordCodeFinished);
}

void UserModule::resetPassword(QString email, QString password, QString mailcode)
{
    if (email.isEmpty() || password.isEmpty() || mailcode.isEmpty()) {
        emit resetPasswordFinished(-1, tr("email or password or mailcode is Empty"));
        return;
    }
    if (m_inert) {
        emit resetPasswordFinished(-1, QString());
        return;
    }
    QJsonObject body{{QStringLiteral("email"), email},
                     {QStringLiteral("password"), password},
                     {QStringLiteral("mailcode"), mailcode}};
    answerWhenDone(send(Operation::NewPassword, "PATCH", body, false, 0), &UserModule::resetPasswordFinished);
}

void UserModule::tokenRefresh()
{
    if (m_inert)
        return;
    if (deferUntilTokenLoaded([this] { tokenRefresh(); }))
        return;
    if (token.isEmpty()) {
        emit getUserInfoFailure(QStringLiteral(" "));
        return;
    }
    QJsonObject body{{QStringLiteral("device_uuid"), deviceId},
                     {QStringLiteral("client_type"), clientType},
                     {QStringLiteral("device_name"), deviceName}};
    send(Operation::TokenRefresh, "POST", body, true, m_transferTimeoutMs);
    emit start_qProgressSig();
}

void UserModule::getUserInfo()
{
    if (m_inert)
        return;
    if (deferUntilTokenLoaded([this] { getUserInfo(); }))
        return;
    if (token.isEmpty()) {
        emit getUserInfoFailure(QStringLiteral(" "));
        return;
    }
    send(Operation::UserInfo, "GET", QJsonObject(), true, m_transferTimeoutMs);
    emit start_qProgressSig();
}

void UserModule::signOut()
{
    QSettings settings = Quorvin::openSettings();
    settings.remove(tokenKey);
    loggedIn = false;
    setToken(QString());
    emit signOutSuccess();
    emit UpdataDataSig();
}

void UserModule::requestTranslation(QString format_type, QString source_language, QString target_language,
                                    QJsonObject source_text)
{
    if (deferUntilTokenLoaded([=] { requestTranslation(format_type, source_language, target_language, source_text); }))
        return;
    if (token.isEmpty()) {
        emit translationCompleted(false, 4, tr("没有token"), QJsonObject());
        return;
    }
    if (target_language.isEmpty() || format_type.isEmpty() || source_language.isEmpty() || source_text.isEmpty()) {
        emit translationCompleted(false, 1, tr("内容为空!不能翻译"), QJsonObject());
        return;
    }
    if (source_language == target_language) {
        emit translationCompleted(false, 1, tr("译文语言和原文不能相同"), QJsonObject());
        return;
    }
    QJsonObject body{{QStringLiteral("format_type"), format_type},
                     {QStringLiteral("source_language"), source_language},
                     {QStringLiteral("target_language"), target_language},
                     {QStringLiteral("source_text"), source_text}};
    QNetworkReply *reply = send(Operation::Translation, "POST", body, true, m_translationTimeoutMs);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        qCDebug(lcAccount) << "翻译请求已返回";
        const QString failure = replyFailure(reply);
        if (!failure.isEmpty()) {
            emit translationCompleted(false, 1, QStringLiteral("Error: ") + failure, QJsonObject());
        } else {
            const Answer answer = readAnswer(reply);
            if (!answer.valid) {
                emit translationCompleted(false, 1, QStringLiteral("Error: ") + answer.msg, QJsonObject());
            } else if (answer.code != 0) {
                emit translationCompleted(false, answer.code, answer.msg, answer.object);
            } else {
                qCDebug(lcAccount) << "翻译请求成功";
                emit translationCompleted(true, 0, tr("请求完成"), answer.object);
            }
        }
        reply->deleteLater();
    });
}

void UserModule::showLoginDialog()
{
    LoginWindow window;
    // A modal dialog: QDialog::exec runs its own event loop until the window is closed, which is
    // what the callers (a request refused for want of a log-in) wait for.
    window.exec();
}

void UserModule::handleALLResponse(QNetworkReply *reply)
{
    emit end_qProgressSig();
    reply->deleteLater();
    const Operation op = Operation(reply->request().attribute(kOperationAttribute).toInt());
    // The windows that start these show every failure themselves, also when no page is there
    // to show the general reports.
    const bool reportsOwnFailures = op == Operation::Login || op == Operation::SignUp || op == Operation::SignUpCode
                                    || op == Operation::ResetCode || op == Operation::NewPassword;
    const QString failure = replyFailure(reply);
    if (!failure.isEmpty()) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reportsOwnFailures) {
            reportOutcome(op, tr("网络请求错误") + QLatin1Char('\n') + failure, Answer());
        } else if (status == 403) {
            qCWarning(lcAccount) << "account request refused: 403 Forbidden" << reply->url().path();
            // The service no longer takes the token this request carried: forget it, so the
            // page offers the log-in instead of a sign-out that the service would not honour.
            if (!reply->request().rawHeader("Token").isEmpty() && !token.isEmpty()
                && reply->request().rawHeader("Token") == token.toUtf8()) {
                loggedIn = false;
                setToken(QString());
                emit UpdataDataSig();
            }
            emit net_error403Failure(failure);
        } else {
            emit net_errorFailure(QStringLiteral("\nstatusCode:") + QString::number(status) + QStringLiteral("\n")
                                  + failure);
        }
        return;
    }
    // The translation and the password-reset calls read their own replies.
    if (op != Operation::Translation && op != Operation::ResetCode && op != Operation::NewPassword)
        reportOutcome(op, QString(), readAnswer(reply));
}

void UserModule::reportOutcome(Operation op, const QString &failure, const Answer &answer)
{
    const bool accepted = failure.isEmpty() && answer.valid && answer.code == 0;
    QString refusal = failure.isEmpty() ? answer.msg : failure;
    if (accepted) {
        const QString newToken = answer.object.value(QLatin1String("token")).toString();
        const QJsonObject data = answer.object.value(QLatin1String("data")).toObject();
        switch (op) {
        case Operation::Login:
        case Operation::TokenRefresh:
            if (!usableToken(newToken)) {
                refusal = tr("服务器没有返回登录凭据");
                break;
            }
            setToken(newToken);
            if (op == Operation::TokenRefresh) {
                emit tokenRefreshSuccess();
                return;
            }
            loggedIn = true;
            emit loginSuccess(newToken);
            emit UpdataDataSig();
            return;
        case Operation::UserInfo:
            emit getUserInfoSuccess(data.value(QLatin1String("username")).toString(),
                                    data.value(QLatin1String("email")).toString());
            return;
        case Operation::SignUpCode: emit getRegisterCodeSuccess(); return;
        case Operation::SignUp: emit emailRegisterCodeSuccess(); return;
        default: return;
        }
    }
    switch (op) {
    case Operation::Login:
        emit loginFailure(refusal);
        emit UpdataDataSig();
        break;
    case Operation::TokenRefresh: emit tokenRefreshFailure(refusal); break;
    case Operation::UserInfo: emit getUserInfoFailure(refusal); break;
    case Operation::SignUpCode: emit getRegisterCodeFailure(refusal); break;
    case Operation::SignUp: emit emailRegisterFailure(refusal); break;
    default: break;
    }
}

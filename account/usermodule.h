#pragma once
// The one client of the account and translation web service: log-in, sign-up with a mailed
// code, the two steps of a password reset, token refresh, account information, local sign-out
// and the translation of a task's subtitles. Outcomes arrive as pairs of signals named after
// the operation; the two password-reset calls answer with a result of 0 or -1 and a message.
//
// Threads: created by instance() on the GUI thread and used there only; every reply, handler
// and signal runs on the GUI thread. The client lives until the program ends.
//
// The account token is kept in memory and in the system keyring (TokenKeyring), never in the
// settings file. Passwords and tokens never reach the diagnostic output.

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;
class QNetworkRequest;
class TokenKeyring;

class UserModule : public QObject
{
    Q_OBJECT
public:
    // Waits of the two password-reset calls, and the transfer time-outs (no data for that long
    // ends a request with an error) of the other requests, in milliseconds.
    static constexpr int kDefaultWaitMs = 5000;
    static constexpr int kDefaultTransferTimeoutMs = 30000;
    static constexpr int kDefaultTranslationTimeoutMs = 120000;
    // Whatever the peer sends, a request ends by these deadlines (from sending it): a peer that
    // trickles its answer byte by byte never ends a transfer time-out.
    static constexpr int kDefaultRequestDeadlineMs = 30000;
    static constexpr int kDefaultTranslationDeadlineMs = 90000;
    // The most a reply may hold: an account answer is a few hundred bytes, a translation the
    // texts of one video. A longer reply is cut off and reported as an error.
    static constexpr qint64 kMaxReplyBytes = 1 << 20;
    static constexpr qint64 kMaxTranslationReplyBytes = 32 << 20;

    // The one client, created on the first call. Callers pass no parent.
    static UserModule *instance(QObject *parent = nullptr);
    // Only instance() should construct: a second object stays inert and warns.
    explicit UserModule(QObject *parent = nullptr);
    ~UserModule() override;

    void login(QString email, QString password);
    void emailRegister(QString username, QString email, QString mailcode, QString password, QString invite);
    void getRegisterCode(QString username, QString email);
    // Return at once; resetPasswordCodeFinished / resetPasswordFinished follow (at once for bad
    // input) with 0 on success, or -1 and a readable message, at most waitTimeout() later.
    void getResetPasswordCode(QString email);
    void resetPassword(QString email, QString password, QString mailcode);
    void tokenRefresh();
    void getUserInfo();
    void signOut();
    void setToken(QString token);
    bool isLoggedIn() const;
    bool hasToken() const;
    void requestTranslation(QString format_type, QString source_language, QString target_language,
                            QJsonObject source_text);
    // Runs a log-in window modally; the caller learns the outcome from the client's state.
    void showLoginDialog();

    // The service base from the settings: an absolute https address ending in "/", or http for
    // a loopback host; anything else falls back to the built-in address.
    static QUrl serviceBase();
    // The identifier sent as "device_uuid": a keyed hash of the machine's own identifier.
    QString deviceIdentifier() const { return deviceId; }

    int waitTimeout() const { return m_waitMs; }
    void setWaitTimeout(int ms) { m_waitMs = ms; }
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setTranslationTimeout(int ms) { m_translationTimeoutMs = ms; }
    // The overall deadlines of log-in, sign-up, account information and token refresh, and of
    // the translation; 0 for none.
    void setRequestDeadline(int ms) { m_requestDeadlineMs = ms; }
    void setTranslationDeadline(int ms) { m_translationDeadlineMs = ms; }

    // The scrambled form in which older versions kept the token in the settings (XOR with the
    // SHA-256 of the device identifier, Base64). Only read, to move such a token into the keyring.
    static QString encodeToken(QString token, QString deviceId);
    static QString decodeToken(QString stored, QString deviceId);

signals:
    void net_errorFailure(QString errorMessage);
    void net_error403Failure(QString errorMessage);
    void loginSuccess(QString token);
    void loginFailure(QString errorMessage);
    void signOutSuccess();
    void getUserInfoSuccess(QString username, QString email);
    void getUserInfoFailure(QString errorMessage);
    void getRegisterCodeSuccess();
    void getRegisterCodeFailure(QString errorMessage);
    void emailRegisterCodeSuccess();
    void emailRegisterFailure(QString errorMessage);
    void tokenRefreshSuccess();
    void tokenRefreshFailure(QString errorMessage);
    void translationCompleted(bool success, int statusCode, QString errorMessage, QJsonObject responseData);
    void UpdataDataSig();
    void start_qProgressSig();
    void end_qProgressSig();
    void resetPasswordCodeFinished(int result, QString errorMessage);
    void resetPasswordFinished(int result, QString errorMessage);

public slots:
    // Every reply of the client passes here first. Log-in, sign-up and its code report every
    // failure, the network's included, through their own failure signal (their windows show
    // it); the other requests report network and HTTP errors through net_errorFailure and
    // net_error403Failure.
    void handleALLResponse(QNetworkReply *reply);

private:
    enum class Operation { None, Login, SignUp, SignUpCode, ResetCode, NewPassword, TokenRefresh, UserInfo, Translation };

    // A reply body as the service's answer. `valid` is false for a body that is not a JSON
    // object with a numeric "code": such a reply counts as a refusal with `msg` saying so.
    struct Answer
    {
        bool valid = false;
        int code = -1;
        QString msg;
        QJsonObject object;
    };
    Answer readAnswer(QNetworkReply *reply) const;
    static Answer parseAnswer(const QByteArray &body);
    // Empty when the reply carries a body to read; otherwise why not, as a readable text.
    static QString replyFailure(QNetworkReply *reply);
    static void abortReply(QNetworkReply *reply, const QString &reason);
    // The outcome of a log-in, sign-up, sign-up code, token refresh or account-information
    // request, through that operation's signals. `failure` is empty when `answer` was read.
    void reportOutcome(Operation op, const QString &failure, const Answer &answer);

    static const char *pathOf(Operation op);
    QString getDeviceId();
    QNetworkRequest makeRequest(Operation op, bool withToken, int transferTimeoutMs) const;
    QNetworkReply *send(Operation op, const QByteArray &verb, const QJsonObject &body, bool withToken,
                        int transferTimeoutMs);
    // Emits `outcome` once the reply of a password-reset call has finished, or fails it after
    // waitTimeout().
    void answerWhenDone(QNetworkReply *reply, void (UserModule::*outcome)(int, QString));
    // While the token read from the keyring at start has not finished: `call` runs once it has
    // (the request is made then, with the token read) and true is returned. False at once
    // otherwise.
    bool deferUntilTokenLoaded(std::function<void()> call);
    void adoptToken(const QString &token);
    static bool usableToken(const QString &token);

    QString deviceId;
    QString deviceName;
    QString clientType;
    QNetworkAccessManager manager;
    bool loggedIn = false;
    QString token;
    QString tokenKey;

    TokenKeyring *m_keyring = nullptr;
    bool m_tokenChangedSinceStart = false;
    bool m_inert = false;
    int m_waitMs = kDefaultWaitMs;
    int m_transferTimeoutMs = kDefaultTransferTimeoutMs;
    int m_translationTimeoutMs = kDefaultTranslationTimeoutMs;
    int m_requestDeadlineMs = kDefaultRequestDeadlineMs;
    int m_translationDeadlineMs = kDefaultTranslationDeadlineMs;
};

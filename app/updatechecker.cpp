/*
 * Asks the update service, at kUpdateQueryPath followed by the slug, for the latest version over
 * HTTP on a worker thread, and on the GUI thread offers a newer one in a three-button box.
 * checkForUpdate makes a shared UpdateChecker, arranges cancel() for the quit of the application,
 * runs fetchLatest in the thread pool and calls showUpdateDialog when it reports an update.
 * fetchLatest runs its request under a QueryWatchdog thread that stops the client at the overall
 * deadline or on cancel; readReply then takes the version and notes from the first element of the
 * JSON array. The skip choice is stored under info/skipVersion and read back by the constructor.
 */
#include "app/updatechecker.h"

#include "app/applogging.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <memory>
#include <optional>

#include "constants/constants.h"
#include "widgets/userdialogs.h"

UpdateChecker::UpdateChecker(double current)
    : slug(kUpdatePageName)
    , productPageUrl(sitePage(kPageProduct).toStdString())
    , currentVersion(current)
    , settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
    , host(Quorvin::updateHost().toStdString())
    , port(Quorvin::updatePort())
{
    // Defaults to 0.0; readReply offers a version only when it differs from this and exceeds
    // currentVersion.
    skipVersion = settings.value(QStringLiteral("info/skipVersion"), 0.0).toDouble();
}

namespace {

// Ends a query of `client` when `deadline` passes or the checker is cancelled, and is joined
// when the query has returned (also by an exception).
class QueryWatchdog
{
public:
    // The thread shares the checker's mutex and condition variable, so the notify_all in cancel()
    // wakes it, and m_done is read under that same mutex.
    QueryWatchdog(httplib::Client &client, std::mutex &mutex, std::condition_variable &wake, const bool &cancelled,
                  std::chrono::steady_clock::time_point deadline)
        : m_mutex(mutex)
        , m_wake(wake)
    {
        m_thread = std::thread([this, &client, &cancelled, deadline] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Sleeps until the deadline, the cancel or the end of the query, whichever comes
            // first; when the query has ended, m_done is true and the loop below is skipped.
            m_wake.wait_until(lock, deadline, [&] { return m_done || cancelled; });
            // stop() shuts only a socket that is connected: repeated until the query has ended
            // (a connection attempt ends by its own time-out).
            while (!m_done) {
                // The lock is released around stop() so that the destructor can set m_done
                // meanwhile; the 50 ms wait then checks it again.
                lock.unlock();
                client.stop();
                lock.lock();
                m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
            }
        });
    }
    ~QueryWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        // The watchdog lives in an inner scope declared after the client, so its thread is joined
        // before the client it holds a reference to is destroyed.
        m_thread.join();
    }

private:
    std::mutex &m_mutex;
    std::condition_variable &m_wake;
    bool m_done = false;
    std::thread m_thread;
};

}  // namespace

void UpdateChecker::cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
}

bool UpdateChecker::fetchLatest()
{
    // Reset first, so that a repeated query that fails does not report an earlier find.
    hasUpdate = false;
    try {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A cancel that came before the query skips the network entirely.
            if (m_cancelled)
                return false;
        }
        httplib::Client client(host, port);
        client.set_connection_timeout(connectTimeoutSeconds, 0);
        client.set_read_timeout(readTimeoutSeconds, 0);
        client.set_write_timeout(readTimeoutSeconds, 0);
        const std::string path = std::string(kUpdateQueryPath) + slug;
        std::string body;
        bool tooLarge = false;
        std::optional<httplib::Result> reply;
        {
            QueryWatchdog watchdog(client, m_mutex, m_wake, m_cancelled,
                                   std::chrono::steady_clock::now() + std::chrono::seconds(overallTimeoutSeconds));
            // The content receiver collects the body itself, and returning false from it aborts
            // the download: with the 4 MiB limit, a body of 3 MiB followed by a chunk of 2 MiB
            // stops before that chunk is appended.
            reply.emplace(client.Get(
                path.c_str(), [](const httplib::Response &) { return true; },
                [&](const char *data, std::size_t length) {
                    if (body.size() + length > maxReplyBytes) {
                        tooLarge = true;
                        return false;
                    }
                    body.append(data, length);
                    return true;
                }));
        }
        const httplib::Result &result = *reply;
        // Checked before the result, because the aborted receiver also makes the request fail, and
        // this names the real cause.
        if (tooLarge) {
            qCWarning(lcApp) << "update check: HTTP error: reply larger than" << maxReplyBytes << "bytes";
            return hasUpdate;
        }
        if (!result) {
            qCWarning(lcApp) << "update check: HTTP error:" << httplib::to_string(result.error()).c_str();
            return hasUpdate;
        }
        // Any status other than 200 means no update, without a diagnostic.
        if (result->status != 200)
            return hasUpdate;
        return readReply(body);
    } catch (const std::exception &e) {
        qCWarning(lcApp) << "update check:" << e.what();
    } catch (...) {
        qCWarning(lcApp) << "update check failed";
    }
    hasUpdate = false;
    return hasUpdate;
}

bool UpdateChecker::readReply(const std::string &body)
{
    using nlohmann::json;
    // With exceptions turned off, parse returns a discarded value instead of throwing.
    const json reply = json::parse(body, nullptr, false);
    if (reply.is_discarded()) {
        // Find where the parser stops, for the diagnostic.
        try {
            const json again = json::parse(body);
            Q_UNUSED(again);
        } catch (const json::parse_error &e) {
            qCWarning(lcApp) << "update check: 解析发生错误 parse error at byte" << e.byte;
        }
        return false;
    }
    // Every level is checked for its type before use: a reply of another shape is no update.
    if (!reply.is_array() || reply.empty())
        return false;
    // Only the first element is read: [{"acf":{"win_version":2.9,"win_new_content":"x"}}] with
    // current 2.8 and skip 0 gives an update to 2.9.
    const json &page = reply.front();
    if (!page.is_object())
        return false;
    const auto acf = page.find("acf");
    if (acf == page.end() || !acf->is_object())
        return false;
    const auto version = acf->find("win_version");
    if (version == acf->end() || !version->is_number())
        return false;
    const double v = version->get<double>();
    // An exact comparison: a stored skip of 2.9 hides only 2.9, and a later 3.0 is offered again.
    if (v != skipVersion && v > currentVersion) {
        const auto notes = acf->find("win_new_content");
        // Notes that are missing or not a string reject the update, and hasUpdate stays false.
        if (notes == acf->end() || !notes->is_string())
            return false;
        hasUpdate = true;
        latestVersion = v;
        releaseNotes = notes->get<std::string>();
        qCDebug(lcApp) << "有新版本:" << v << "本地版本为:" << currentVersion;
        qCDebug(lcApp) << "更新内容:" << shownReleaseNotes(releaseNotes);
    } else {
        qCDebug(lcApp) << "没有新版本或者跳过: 本地版本" << currentVersion << "服务器版本" << v;
    }
    return hasUpdate;
}

void UpdateChecker::skipLatestVersion()
{
    // The value in memory changes too, so a later readReply in this run honours it; sync writes it
    // out at once.
    skipVersion = latestVersion;
    settings.setValue(QStringLiteral("info/skipVersion"), latestVersion);
    settings.sync();
}

std::string UpdateChecker::formatVersion(double version)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", version);
    return text;
}

QString shownReleaseNotes(const std::string &notes)
{
    // Laying out megabytes of text in a message box blocks the window for seconds, and a box
    // taller than the screen hides its buttons.
    const QString all = QString::fromStdString(notes);
    QString shown = all.left(UpdateChecker::kMaxShownNoteChars);
    int lineBreak = -1;
    for (int line = 0; line < UpdateChecker::kMaxShownNoteLines; ++line) {
        lineBreak = shown.indexOf(QLatin1Char('\n'), lineBreak + 1);
        if (lineBreak < 0)
            break;
    }
    if (lineBreak >= 0)
        shown.truncate(lineBreak);
    if (shown.size() < all.size())
        shown += QStringLiteral(" …");
    return shown;
}

void showUpdateDialog(UpdateChecker &checker)
{
    const QString plain = QCoreApplication::translate("UpdateChecker", "本地版本") + QStringLiteral(" : ") + QString::fromStdString(UpdateChecker::formatVersion(checker.currentVersion))
        + QLatin1Char('\n') + QCoreApplication::translate("UpdateChecker", "最新版本") + QStringLiteral(" : ") + QString::fromStdString(UpdateChecker::formatVersion(checker.latestVersion))
        + QStringLiteral("\n\n") + QCoreApplication::translate("UpdateChecker", "更新内容") + QStringLiteral(": ") + shownReleaseNotes(checker.releaseNotes);
    // The notes come from the web: shown as plain text, whatever markup they hold.
    const QString text = Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
    const int answer = Quorvin::showChoice(nullptr, QMessageBox::NoIcon, QCoreApplication::translate("UpdateChecker", "检测到新版本"), text,
                                           {{QCoreApplication::translate("UpdateChecker", "去更新"), QMessageBox::AcceptRole, QMessageBox::Ok},
                                            {QCoreApplication::translate("UpdateChecker", "跳过本版本更新"), QMessageBox::AcceptRole, QMessageBox::Save},
                                            {QCoreApplication::translate("UpdateChecker", "下次再说"), QMessageBox::RejectRole, QMessageBox::Cancel}});
    // The answer is the index of the pressed button in the list above: 0 opens the product page, 1
    // skips the version, and any other answer does nothing.
    if (answer == 0)
        Quorvin::openUrl(QUrl(QString::fromStdString(checker.productPageUrl)));
    else if (answer == 1)
        checker.skipLatestVersion();
}

QFuture<void> checkForUpdate()
{
    // The version string is read as a number; one that is not a plain number gives 0.0, so any
    // published version counts as newer.
    const double current = QCoreApplication::applicationVersion().toDouble();
    auto checker = std::make_shared<UpdateChecker>(current);
    // A query still under way when the event loop ends must not keep the program from ending.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [weak = std::weak_ptr<UpdateChecker>(checker)] {
        if (const auto alive = weak.lock())
            alive->cancel();
    });
    // Both lambdas hold the shared pointer, so the checker lives until the continuation has run,
    // and the continuation runs in qApp's thread.
    return QtConcurrent::run([checker] { return checker->fetchLatest(); })
        .then(qApp, [checker](bool hasUpdate) {
            if (hasUpdate)
                showUpdateDialog(*checker);
        });
}

#include "app/updatechecker.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "app/constants.h"
#include "widgets/userdialogs.h"

UpdateChecker::UpdateChecker(double current)
    : slug(kUpdatePageName)
    , productPageUrl(sitePage(kPageProduct).toStdString())
    , currentVersion(current)
    , settings(Quorvin::kSettingsOrganization, Quorvin::kSettingsApplication)
    , host(Quorvin::updateHost().toStdString())
    , port(Quorvin::updatePort())
{
    skipVersion = settings.value(QStringLiteral("info/skipVersion"), 0.0).toDouble();
}

bool UpdateChecker::fetchLatest()
{
    hasUpdate = false;
    try {
        httplib::Client client(host, port);
        client.set_connection_timeout(connectTimeoutSeconds, 0);
        client.set_read_timeout(readTimeoutSeconds, 0);
        client.set_write_timeout(readTimeoutSeconds, 0);
        const std::string path = std::string(kUpdateQueryPath) + slug;
        const httplib::Result result = client.Get(path.c_str());
        if (!result) {
            std::cout << "HTTP error: " << httplib::to_string(result.error()) << std::endl;
            return hasUpdate;
        }
        if (result->status != 200)
            return hasUpdate;
        return readReply(result->body);
    } catch (const std::exception &e) {
        std::cerr << "update check: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "update check failed" << std::endl;
    }
    hasUpdate = false;
    return hasUpdate;
}

bool UpdateChecker::readReply(const std::string &body)
{
    using nlohmann::json;
    const json reply = json::parse(body, nullptr, false);
    if (reply.is_discarded()) {
        // Find where the parser stops, for the diagnostic.
        try {
            const json again = json::parse(body);
            Q_UNUSED(again);
        } catch (const json::parse_error &e) {
            std::cerr << "解析发生错误parse error at byte " << e.byte << std::endl;
        }
        return false;
    }
    // Every level is checked for its type before use: a reply of another shape is no update.
    if (!reply.is_array() || reply.empty())
        return false;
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
    if (v != skipVersion && v > currentVersion) {
        const auto notes = acf->find("win_new_content");
        if (notes == acf->end() || !notes->is_string())
            return false;
        hasUpdate = true;
        latestVersion = v;
        releaseNotes = notes->get<std::string>();
        std::cout << "有新版本:" << v << "本地版本为：" << currentVersion << std::endl;
        std::cout << "更新内容:" << releaseNotes << std::endl;
    } else {
        std::cout << currentVersion << "没有新版本或者跳过" << v << std::endl;
    }
    return hasUpdate;
}

void UpdateChecker::skipLatestVersion()
{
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

void showUpdateDialog(UpdateChecker &checker)
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("UpdateChecker", text); };
    const QString plain = tr("本地版本") + QStringLiteral(" : ") + QString::fromStdString(UpdateChecker::formatVersion(checker.currentVersion))
        + QLatin1Char('\n') + tr("最新版本") + QStringLiteral(" : ") + QString::fromStdString(UpdateChecker::formatVersion(checker.latestVersion))
        + QStringLiteral("\n\n") + tr("更新内容") + QStringLiteral(": ") + QString::fromStdString(checker.releaseNotes);
    // The notes come from the web: shown as plain text, whatever markup they hold.
    const QString text = Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
    const int answer = Quorvin::showChoice(nullptr, QMessageBox::NoIcon, tr("检测到新版本"), text,
                                           {tr("去更新"), tr("跳过本版本更新"), tr("下次再说")});
    if (answer == 0)
        Quorvin::openUrl(QUrl(QString::fromStdString(checker.productPageUrl)));
    else if (answer == 1)
        checker.skipLatestVersion();
}

QFuture<void> checkForUpdate()
{
    const double current = QCoreApplication::applicationVersion().toDouble();
    auto checker = std::make_shared<UpdateChecker>(current);
    return QtConcurrent::run([checker] { return checker->fetchLatest(); })
        .then(qApp, [checker](bool hasUpdate) {
            if (hasUpdate)
                showUpdateDialog(*checker);
        });
}

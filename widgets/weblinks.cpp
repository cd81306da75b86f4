/*
 * Builds the About text from translated labels, the application version and the site's host, and
 * shows it in a message box. Fixed site pages open through openUrl, so an installed dialog handler
 * receives them instead of the browser.
 */
#include "widgets/weblinks.h"

#include <QCoreApplication>
#include <QUrl>

#include "constants/constants.h"
#include "widgets/userdialogs.h"

namespace Quorvin {

namespace {
void openPage(const char *path) { openUrl(QUrl(sitePage(path))); }
}  // namespace

QString aboutText()
{
    // Only the host of kSiteBase is shown, not the full address.
    return QCoreApplication::translate("AboutBox", "版本:") + QCoreApplication::applicationVersion() + QStringLiteral("\n\n") + QCoreApplication::translate("AboutBox", "更多信息")
        + QUrl(QString::fromUtf8(kSiteBase)).host() + QLatin1Char('\n');
}

void showAboutBox()
{
    showMessage(nullptr, QMessageBox::NoIcon, QCoreApplication::translate("AboutBox", "关于软件"), aboutText(), QMessageBox::Ok);
}

void openContactPage() { openPage(kPageContact); }
void openProductPage() { openPage(kPageProduct); }
void openLanguageHelpPage() { openPage(kPageLanguageHelp); }
void openModelDownloadHelp() { openPage(kPageSpeechModelHelp); }
void openOcrModelDownloadHelp() { openPage(kPageOcrModelHelp); }
void openAppsPage() { openPage(kPageApps); }

}  // namespace Quorvin

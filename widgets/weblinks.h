#pragma once
// The About box and the pages of the maker's web site that the program opens in the browser.
// GUI thread only; the pages open through the dialog seam (widgets/userdialogs.h).

#include <QString>

namespace Quorvin {

// The About box: version and the web site's host.
void showAboutBox();
// The text the About box shows.
QString aboutText();

void openContactPage();
void openProductPage();
void openLanguageHelpPage();
void openModelDownloadHelp();  // speech models
void openOcrModelDownloadHelp();
void openAppsPage();

}  // namespace Quorvin

#pragma once
// Constants shared by every layer: the settings store's identity, the settings keys, the web
// pages, the account service's client code, the accent colour and the side-bar styles.
// Header-only; depends on QtCore alone so that the lowest layers can use it.

#include <QLatin1String>
#include <QSettings>
#include <QString>

namespace Quorvin {

// Every settings object of the program is opened with this pair (native format, user scope).
inline constexpr const char kSettingsOrganization[] = "orvalle";
inline constexpr const char kSettingsApplication[] = "quorvinocr";

// Opens the program's settings store. Cheap; open one per use rather than caching it.
inline QSettings openSettings() { return QSettings(kSettingsOrganization, kSettingsApplication); }
}  // namespace Quorvin

// Settings keys. The language key really begins with a blank: stored settings use it that way.
inline constexpr const char QSettings_KEY_GeneralSettin_rj_language[] = " QSettings_KEY_GeneralSettin_rj_language";
inline constexpr const char QSettings_KEY_GeneralSettin_IsAutoSaveProject[] = "QSettings_KEY_GeneralSettin_IsAutoSaveProject";

inline constexpr const char WhisperSetting_model_save_path[] = "WhisperSetting/model_save_path";
inline constexpr const char WhisperSetting_model_selection_name[] = "WhisperSetting/model_selection_name";
inline constexpr const char WhisperSetting_model_selection_language[] = "WhisperSetting/model_selection_language";
inline constexpr const char WhisperSetting_is_max_len[] = "WhisperSetting/is_max_len";
inline constexpr const char WhisperSetting_max_len_num[] = "WhisperSetting/max_len_num";
inline constexpr const char WhisperSetting_IsRunGPU[] = "WhisperSetting/IsRunGPU";

inline constexpr const char PPOCRSetting_model_save_path[] = "PPOCRSetting/model_save_path";
inline constexpr const char PPOCRSetting_modelFolder_name[] = "PPOCRSetting/modelFolder_name";
inline constexpr const char PPOCRSetting_model_selection_IsRunGPU[] = "PPOCRSetting/model_selection_IsRunGPU";
inline constexpr const char PPOCRSetting_gpu_Device_location[] = "PPOCRSetting/gpu_Device_location";
inline constexpr const char PPOCRSetting_model_selection_Optimize_Region_w[] = "PPOCRSetting/model_selection_Optimize_Region_w";
inline constexpr const char PPOCRSetting_model_selection_Optimize_Region_h[] = "PPOCRSetting/model_selection_Optimize_Region_h";
inline constexpr const char PPOCRSetting_PPselection_MaxThreadCount[] = "PPOCRSetting/PPselection_MaxThreadCount";
inline constexpr const char PPOCRSetting_PPselection_frameNumber_orc[] = "PPOCRSetting/PPselection_frameNumber_orc";
inline constexpr const char PPOCRSetting_PPselection_isMergeRect[] = "PPOCRSetting/PPselection_isMergeRect";

// The two built-in OCR model folder choices stored under PPOCRSetting_modelFolder_name.
inline constexpr const char kPPOCRSystemModel[] = "isSystemModel isSystemModel";
inline constexpr const char kPPOCRSystemModel2[] = "isSystemModel isSystemModel2";

// Defaults given at the reads of the keys above.
inline constexpr const char kDefaultInterfaceLanguage[] = "zh";
inline constexpr bool kDefaultIsAutoSaveProject = true;
inline constexpr int kDefaultWhisperMaxLenNum = 10;
inline constexpr bool kDefaultWhisperIsRunGPU = true;
inline constexpr int kDefaultOptimizeRegionW = 60;
inline constexpr int kDefaultOptimizeRegionH = 20;
inline constexpr int kDefaultMaxThreadCount = 10;
inline constexpr int kDefaultFrameNumberOrc = 4;

// Web pages: the site base is a build setting (QUORVIN_SITE_BASE), each page a fixed path under it.
#ifndef QUORVIN_SITE_BASE
#define QUORVIN_SITE_BASE "https://www.orvalle.com"
#endif
inline constexpr const char kSiteBase[] = QUORVIN_SITE_BASE;
inline constexpr const char kPageContact[] = "/contact";
inline constexpr const char kPageProduct[] = "/quorvinocrwin";
inline constexpr const char kPageLanguageHelp[] = "/quorvinocrwin#languagehelp";
inline constexpr const char kPageApps[] = "/apps";
inline constexpr const char kUpdatePageName[] = "quorvinocrwin";
inline QString sitePage(const char *path) { return QLatin1String(kSiteBase) + QLatin1String(path); }
// Help sections opened by the model settings pages.
inline constexpr const char kPageOcrModelHelp[] = "/quorvinocrhelp#PPOCRDownloadModel";
inline constexpr const char kPageSpeechModelHelp[] = "/quorvinocrhelp#ManuallyDownloadModel";

// The update service (plain HTTP) and the two model repositories are build settings too
// (QUORVIN_UPDATE_HOST, QUORVIN_UPDATE_PORT, QUORVIN_OCR_MODEL_BASE, QUORVIN_WHISPER_MODEL_BASE).
// Each can be replaced at run time by the environment variable of the same name, so that tests
// can point the program at a server of their own on 127.0.0.1; the user has no control for it.
#ifndef QUORVIN_UPDATE_HOST
#define QUORVIN_UPDATE_HOST "www.orvalle.com"
#endif
#ifndef QUORVIN_UPDATE_PORT
#define QUORVIN_UPDATE_PORT 80
#endif
#ifndef QUORVIN_OCR_MODEL_BASE
#define QUORVIN_OCR_MODEL_BASE "https://huggingface.co/orvalle/quorvinocr-ppocr/resolve/main/"
#endif
#ifndef QUORVIN_WHISPER_MODEL_BASE
#define QUORVIN_WHISPER_MODEL_BASE "https://huggingface.co/ggerganov/whisper.cpp/resolve/main/"
#endif
// The query path of the update service; the product's page name follows it.
inline constexpr const char kUpdateQueryPath[] = "/wp-json/wp/v2/pages?slug=";

namespace Quorvin {
inline QString buildSetting(const char *environmentName, const char *builtIn)
{
    const QString value = qEnvironmentVariable(environmentName);
    return value.isEmpty() ? QString::fromUtf8(builtIn) : value;
}
inline QString updateHost() { return buildSetting("QUORVIN_UPDATE_HOST", QUORVIN_UPDATE_HOST); }
// 1..65535; an unusable override falls back to the built-in port.
inline int updatePort()
{
    bool ok = false;
    const int port = qEnvironmentVariable("QUORVIN_UPDATE_PORT").toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : int(QUORVIN_UPDATE_PORT);
}
// Both end in "/resolve/main/"; a file name is appended as it stands.
inline QString ocrModelBase() { return buildSetting("QUORVIN_OCR_MODEL_BASE", QUORVIN_OCR_MODEL_BASE); }
inline QString whisperModelBase() { return buildSetting("QUORVIN_WHISPER_MODEL_BASE", QUORVIN_WHISPER_MODEL_BASE); }
}  // namespace Quorvin

// Client code that the account service client sends with every request.
inline constexpr const char kClientType[] = "1030";

// The account and translation web service: its base address (absolute, ending in "/") is a
// setting; plain http is accepted only for a loopback host.
#ifndef QUORVIN_ACCOUNT_SERVICE_BASE
#define QUORVIN_ACCOUNT_SERVICE_BASE "https://api.orvalle.com/"
#endif
inline constexpr const char kAccountServiceBaseKey[] = "user_info/serviceBase";
inline constexpr const char kDefaultAccountServiceBase[] = QUORVIN_ACCOUNT_SERVICE_BASE;
// Log-in window and account client keys.
inline constexpr const char kUserEmailKey[] = "user_info/userEmail";
inline constexpr const char kIsSaveEmailKey[] = "user_info/isSaveEmail";
// Older versions kept the account token here, scrambled; it now lives in the system keyring and
// a value found here is moved there and removed.
inline constexpr const char kLegacyAuthTokenKey[] = "user_info/authToken";
// The agreement page under the site base, opened by the sign-up window.
inline constexpr const char kPageUserAgreement[] = "/%e7%94%a8%e6%88%b7%e5%8d%8f%e8%ae%ae";

// Side-bar accent, and the two style templates whose placeholder colour it replaces.
inline constexpr const char kAccentColor[] = "#24A5DE";
inline constexpr const char kStylePlaceholderColor[] = "#0099cc";
inline constexpr const char kSideBarButtonStyle[] =
    "QToolButton {    border: none;    border-radius: 2px;    text-align: center;    padding-left: 4px;}"
    "QToolButton:hover {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.03 transparent);}"
    "QToolButton:pressed {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.08 transparent);}";
inline constexpr const char kSideBarButtonSelectedStyle[] =
    "QToolButton {    border: none;    border-radius: 2px;    text-align: center;    padding-left: 4px;    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.02 transparent);}"
    "QToolButton:hover {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.03 transparent);}"
    "QToolButton:pressed {    background-color: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0099cc, stop:0.08 transparent);}";

// A style template with the accent colour in place of every placeholder colour.
inline QString withAccentColor(const char *styleTemplate)
{
    return QString::fromLatin1(styleTemplate).replace(QLatin1String(kStylePlaceholderColor), QLatin1String(kAccentColor));
}

#include "core/userquestion.h"

#include "core/corelogging.h"


#include <exception>
#include <utility>

namespace {
Quorvin::UserQuestionHandler &installedHandler()
{
    static Quorvin::UserQuestionHandler handler;
    return handler;
}

Quorvin::SettingsOpener &installedOpener()
{
    static Quorvin::SettingsOpener opener;
    return opener;
}
}  // namespace

namespace Quorvin {

UserQuestionHandler setUserQuestionHandler(UserQuestionHandler handler)
{
    return std::exchange(installedHandler(), std::move(handler));
}

bool askUserQuestion(const UserQuestion &question)
{
    bool accepted = false;
    // Copied first: a handler that replaces itself while it runs stays alive until it returns.
    const UserQuestionHandler handler = installedHandler();
    if (handler) {
        try {
            accepted = handler(question);
        } catch (const std::exception &e) {
            qCWarning(lcCore) << "question handler failed:" << e.what();
        } catch (...) {
            qCWarning(lcCore) << "question handler failed";
        }
    }
    if (!accepted)
        qCDebug(lcCore) << "cancel!";
    return accepted;
}

SettingsOpener setSettingsOpener(SettingsOpener opener)
{
    return std::exchange(installedOpener(), std::move(opener));
}

void showSettingsTab(int settingsKind)
{
    // Copied first, as the question handler is: an opener that replaces itself stays alive.
    const SettingsOpener opener = installedOpener();
    if (opener)
        opener(settingsKind);
}

}  // namespace Quorvin

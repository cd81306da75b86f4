/*
 * Validates the account form before any request is sent; each message is translated under the
 * AccountInput context, and the first broken rule ends the check.
 */
#include "account/accountinput.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace Quorvin {

QString accountInputFault(const QStringList &requiredFields, const QString &email, const QString &password,
                          const QString &confirmation)
{
    static const QRegularExpression emailPattern(
        QStringLiteral("^\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}\\b$"));
    for (const QString &field : requiredFields) {
        if (field.isEmpty())
            return QCoreApplication::translate("AccountInput", "输入不能为空");
    }
    if (!emailPattern.match(email).hasMatch())
        return QCoreApplication::translate("AccountInput", "邮箱格式不对,请重新输入");
    if (password != confirmation)
        return QCoreApplication::translate("AccountInput", "2次输入密码不一致!");
    // size() counts UTF-16 units: five or fewer fail, and six passes.
    if (password.size() <= 5)
        return QCoreApplication::translate("AccountInput", "请输入6-20个非空白字符密码");
    return {};
}

}  // namespace Quorvin

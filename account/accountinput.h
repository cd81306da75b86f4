#pragma once

#include <QString>
#include <QStringList>

namespace Quorvin {

// The input rules shared by the registration and password-reset windows, checked in the order
// the user should hear about them: something empty, a malformed e-mail, two different passwords,
// a password shorter than six characters. Returns the message of the first rule broken, or an
// empty string when the input may be sent. `requiredFields` lists every field that must be filled.
QString accountInputFault(const QStringList &requiredFields, const QString &email, const QString &password,
                          const QString &confirmation);

}  // namespace Quorvin

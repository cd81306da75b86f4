#pragma once
// The diagnostic category of account/ ("quorvin.account"): the account client's requests, time-outs
// and refusals, the token keyring and the account windows; never a password or token. Off by
// default, turned on with the logging rules (QT_LOGGING_RULES="quorvin.account.debug=true");
// warnings and errors stay on. Any thread.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAccount)

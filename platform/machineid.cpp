#include "platform/machineid.h"

#include <QSysInfo>

namespace Quorvin {

QByteArray machineUniqueId()
{
    // Reads /etc/machine-id (or the D-Bus copy of it); the same value for every user of the
    // machine and across reboots.
    return QSysInfo::machineUniqueId();
}

}  // namespace Quorvin

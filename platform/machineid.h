#pragma once
// A stable identifier of this machine, as the operating system keeps it (on Linux the
// systemd/D-Bus machine id). It is private to the machine: never send it anywhere as it stands;
// derive an application-specific value from it with a keyed hash first.

#include <QByteArray>

namespace Quorvin {

// The machine's own identifier, or an empty array when the system keeps none. Any thread.
QByteArray machineUniqueId();

}  // namespace Quorvin

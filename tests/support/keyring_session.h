// Test helper: the private session bus with a Secret Service that scripts/test-keyring.sh starts for the
// tests marked "// needs: keyring" (its address is read from the env.sh that script writes).
#pragma once

#include "support/test_sources.h"

#include <QFile>
#include <QString>

namespace fq_test {

// The private bus's address, or empty when the fixture found no keyring to start.
inline QString KeyringBusAddress()
{
    QFile file(qEnvironmentVariable("FOLIOQUELL_KEYRING_ENV"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("FQ_DBUS_ADDRESS=")))
            return line.mid(16).trimmed();
    }
    return {};
}

// Points this process at the private bus; must run before anything talks to D-Bus. Returns false (with
// *why set) when there is no keyring to use.
inline bool UsePrivateKeyring(QString *why)
{
    const QString address = KeyringBusAddress();
    if (address.isEmpty()) {
        *why = QStringLiteral("no private Secret Service was started (see %1)")
                   .arg(qEnvironmentVariable("FOLIOQUELL_KEYRING_ENV"));
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return true;
}

// Leaves this process without any session bus, so the settings file is where passwords stay.
inline void UseNoKeyring()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace fq_test

// Child process of the registry tests, run several times at once:
//   registry_writer <key path> <prefix> <count>
// writes, under HKEY_CURRENT_USER (files in $KALMORA_HOME), the integers
// <prefix>0 .. <prefix><count-1> = i into <key path> and, after each, the
// string <prefix> = i into its subkey "Round<i>", which the other copies
// race to create and write at the same time.
#include "platform/Registry.h"

#include <QString>

#include <cstdio>

using namespace platform;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: registry_writer <key path> <prefix> <count>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    try {
        RegistryKey key = RegistryKey::create(RegRoot::CurrentUser, path);
        for (int i = 0; i < count; ++i) {
            key.writeInteger(prefix + QString::number(i), i);
            key.createSubKey(QStringLiteral("Round%1").arg(i)).writeString(prefix, QString::number(i));
        }
    } catch (const RegistryError& error) {
        std::fprintf(stderr, "registry_writer: %s\n", error.what());
        return 1;
    }
    return 0;
}

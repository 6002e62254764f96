// Child process of the key tests, run several times at once:
//   credential_key_child <start file> <text>
// waits until the start file exists (so the copies begin together), then
// seals the text under the user's key ($KALMORA_HOME), making the key when
// there is none, and prints the box in hexadecimal.
#include "foundation/credentials/CredentialKey.h"
#include "foundation/credentials/SecretBox.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: credential_key_child <start file> <text>\n");
        return 2;
    }
    const QString start = QString::fromLocal8Bit(argv[1]);
    while (!QFileInfo::exists(start))
        ::usleep(200);
    try {
        const QByteArray box = credentials::SealSecret(QByteArray(argv[2]));
        std::printf("%s\n", box.toHex().constData());
    } catch (const credentials::ECredentialError& error) {
        std::fprintf(stderr, "credential_key_child: %s\n", error.what());
        return 1;
    }
    return 0;
}

// The user's credential key file and the sealed boxes under it.
#include "CredentialTestSupport.h"

#include "foundation/tests/ChildProcess.h"
#include "foundation/credentials/CredentialKey.h"
#include "foundation/credentials/SecretBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace credentials;

namespace {

class CredentialKeyTest : public credtest::CredentialTest {};

// lstat looks at a symbolic link itself, not at its target. The mask drops the file type and keeps
// the permission bits; -1 stands for a path that cannot be examined.
int FileMode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A missing file and a folder both give an empty array, so callers that must tell these apart
// check existence or mode as well.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The mode is set by chmod after writing: the umask cannot alter it then, and a 0400 file can
// still be filled first.
void WriteFile(const QString& path, const QByteArray& bytes, int mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

TEST_F(CredentialKeyTest, TheKeyIsMadeOnFirstSealPrivateToTheUserAndKept)
{
    const QString path = KeyFilePath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(Home()).absolutePath());
    // A key file that does not exist yet is an empty result, not an exception.
    EXPECT_FALSE(ReadCredentialKey().has_value());
    // Opening makes no key: nothing can have been sealed without one.
    QString why;
    // Sixty bytes of 1 are longer than the 41-byte minimum and start with version 1, so the call
    // gets as far as looking for the key file.
    EXPECT_FALSE(OpenSecret(QByteArray(60, '\1'), &why).has_value());
    EXPECT_FALSE(QFileInfo::exists(path));

    const QByteArray box = SealSecret("Zażółć 密码");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(FileMode(path), 0600);
    EXPECT_EQ(QFileInfo(path).size(), KeySize);
    const QByteArray key = FileBytes(path);
    EXPECT_FALSE(box.contains("Zaż"));
    EXPECT_EQ(OpenSecret(box).value_or(QByteArray()), QByteArray("Zażółć 密码"));
    // A second seal keeps the key and uses a fresh nonce.
    const QByteArray again = SealSecret("Zażółć 密码");
    // The same text under the same key must still give another box, since each seal draws its own
    // nonce.
    EXPECT_NE(again, box);
    EXPECT_EQ(FileBytes(path), key);
    // Nothing of the making is left beside the key.
    EXPECT_EQ(QDir(Home()).entryList(QDir::Files), QStringList{QStringLiteral("credentials.key")});
}

TEST_F(CredentialKeyTest, BoxesThatDoNotOpenGiveNothingWithTheReason)
{
    const QByteArray box = SealSecret("secret");
    struct Case {
        const char* what;
        std::function<QByteArray()> make;
    };
    // The box of "secret" has 25 + 16 + 6 = 47 bytes. Its last byte is ciphertext and byte 3 lies
    // in the nonce, so those two cases, like the 46-byte one, fail at authentication. The 25-byte
    // and empty ones fail the length check, and version 2 is refused before the key is read.
    const Case cases[] = {
        {"a changed byte of the box", [&] { QByteArray b = box; b[b.size() - 1] = char(b[b.size() - 1] ^ 1); return b; }},
        {"a changed nonce", [&] { QByteArray b = box; b[3] = char(b[3] ^ 0x40); return b; }},
        {"truncated", [&] { return box.left(box.size() - 1); }},
        {"header only", [&] { return box.left(25); }},
        {"empty", [] { return QByteArray(); }},
        {"another version", [&] { QByteArray b = box; b[0] = 2; return b; }},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(OpenSecret(c.make(), &why).has_value()) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    // Under another key (the file replaced by the user) the box stays shut.
    ASSERT_TRUE(QFile::remove(KeyFilePath()));
    // With a new key in place, the old box fails at authentication; without this seal the reason
    // would be the missing key file instead.
    SealSecret("other");   // makes a new key
    QString why;
    EXPECT_FALSE(OpenSecret(box, &why).has_value());
    EXPECT_TRUE(why.contains(QStringLiteral("does not open"))) << why.toStdString();
}

// Each case puts one unfit thing at the key's path, tries sealing, opening and reading on it, and
// then checks that content and mode are unchanged. The message must name the cause and the path.
TEST_F(CredentialKeyTest, AnUnfitKeyFileIsAClearErrorAndIsNeverReplaced)
{
    const QString path = KeyFilePath();
    struct Case {
        const char* what;
        std::function<void()> make;
        QString expected;   // part of the message
    };
    // Each file case is wrong in one respect only: the wrong sizes have mode 0600, and the wrong
    // modes have the right 32 bytes. So the expected text shows which check refused the file.
    const Case cases[] = {
        {"too short", [&] { WriteFile(path, QByteArray(31, 'k'), 0600); }, QStringLiteral("holds 31 bytes")},
        {"too long", [&] { WriteFile(path, QByteArray(33, 'k'), 0600); }, QStringLiteral("holds 33 bytes")},
        {"empty", [&] { WriteFile(path, QByteArray(), 0600); }, QStringLiteral("holds 0 bytes")},
        {"open to the group", [&] { WriteFile(path, QByteArray(32, 'k'), 0640); }, QStringLiteral("has mode 0640")},
        {"open to all", [&] { WriteFile(path, QByteArray(32, 'k'), 0644); }, QStringLiteral("has mode 0644")},
        {"read-only to its owner", [&] { WriteFile(path, QByteArray(32, 'k'), 0400); }, QStringLiteral("has mode 0400")},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, QStringLiteral("not a plain file")},
        {"a symbolic link", [&] {
             // The target would be a fit key file by itself, so only the link can be the cause of
             // the refusal.
             WriteFile(path + QStringLiteral(".real"), QByteArray(32, 'k'), 0600);
             ASSERT_TRUE(QFile::link(path + QStringLiteral(".real"), path));
         }, QStringLiteral("symbolic link")},
    };
    for (const Case& c : cases) {
        c.make();
        // For the link these are the target's bytes, while the mode is the link's own. For the
        // folder the bytes are empty both times, and the mode check does the work.
        const QByteArray before = FileBytes(path);
        const int modeBefore = FileMode(path);
        // OpenSecret needs a box that passes its length and version checks; a shorter one would
        // come back as nullopt before the key file is read, and no error would be raised.
        for (const auto& use : std::initializer_list<std::function<void()>>{
                 [] { SealSecret("x"); }, [] { OpenSecret(QByteArray(60, '\1')); }, [] { ReadCredentialKey(); }}) {
            try {
                use();
                ADD_FAILURE() << c.what << ": no error";
            } catch (const ECredentialError& e) {
                EXPECT_TRUE(e.message().contains(c.expected)) << c.what << ": " << e.what();
                EXPECT_TRUE(e.message().contains(path)) << c.what;
                EXPECT_TRUE(e.message().contains(QStringLiteral("left as it is"))) << c.what;
            }
        }
        EXPECT_EQ(FileBytes(path), before) << c.what;
        EXPECT_EQ(FileMode(path), modeBefore) << c.what;
        // The path must be free before the next case makes its own file there. Removing a link
        // leaves its target, so the ".real" file goes separately; in the other cases that removal
        // finds nothing and its result is ignored.
        QFileInfo(path).isDir() ? (void)QDir(path).removeRecursively() : (void)QFile::remove(path);
        QFile::remove(path + QStringLiteral(".real"));
    }
}

TEST_F(CredentialKeyTest, AKeyFileOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    const QString path = KeyFilePath();
    WriteFile(path, QByteArray(32, 'k'), 0600);
    // Size and mode are fit, so ownership is the only thing left to refuse. Root could read the
    // file regardless, so the error must come from a check of the owner and not from a failed
    // open.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 1, 1), 0);
    try {
        SealSecret("x");
        ADD_FAILURE() << "no error";
    } catch (const ECredentialError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("belongs to another user"))) << e.what();
    }
    EXPECT_EQ(FileBytes(path), QByteArray(32, 'k'));
}

// Six child processes per round seal the same text while no key exists at the outset. If two of
// them kept different keys, at least one box would not open with the key left on disk.
TEST_F(CredentialKeyTest, ProgramsMakingTheKeyAtOnceAgreeOnOne)
{
    for (int round = 0; round < 3; ++round) {
        // Without this, later rounds would find the key of the round before and nothing would have
        // to be made.
        QFile::remove(KeyFilePath());
        const QString start = QDir(Home()).filePath(QStringLiteral("start%1").arg(round));
        const QString text = QStringLiteral("round %1").arg(round);
        std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
        for (int i = 0; i < 6; ++i) {
            // KALMORA_HOME points the child at this test's folder, so that parent and children
            // work on the same key file.
            children.push_back(std::make_unique<testsupport::ChildProcess>(
                QStringLiteral("credential_key_child"), QStringList{start, text},
                QStringList{QStringLiteral("KALMORA_HOME=") + Home()}));
            ASSERT_TRUE(children.back()->Started());
        }
        // Written only after all six children have been started.
        WriteFile(start, "go", 0600);
        for (auto& child : children) {
            const testsupport::ChildResult result = child->Wait();
            ASSERT_TRUE(result.exited && result.exitCode == 0) << result.err.toStdString();
            // Every child's box opens with the one key that is on disk.
            const QByteArray box = QByteArray::fromHex(result.out.trimmed().toLatin1());
            // "(shut)" equals none of the round texts, so a box that does not open shows up as a
            // mismatch.
            EXPECT_EQ(OpenSecret(box).value_or(QByteArray("(shut)")), text.toUtf8()) << "round " << round;
        }
        EXPECT_EQ(FileMode(KeyFilePath()), 0600);
        // The start file lies in the same folder and has to go before the listing, which then
        // proves that the children left nothing but the key.
        QFile::remove(start);
        EXPECT_EQ(QDir(Home()).entryList(QDir::Files), QStringList{QStringLiteral("credentials.key")});
    }
}

} // namespace

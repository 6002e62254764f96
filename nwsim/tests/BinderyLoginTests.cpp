// Bindery logins on the simulator the program's environment started
// (SimulatorTests.cpp): the request's bytes, the password check against
// the kept hash, and who is logged in afterwards.
#include "nwsim/SimState.h"
#include "netware/client/BinderyLogin.h"
#include "netware/client/ConnectionServices.h"
#include "platform/nwwire/BinderyRoles.h"
#include "platform/nwwire/Wire.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nwclient;

namespace {

std::uint32_t authState(ConnHandle handle)
{
    // Starts at a value that is no expected state, so a call that writes nothing is not mistaken
    // for 0, nobody logged in.
    std::uint32_t value = 0xDEAD;
    EXPECT_EQ(GetConnInfo(handle, conninfo::AuthState, sizeof value, &value), 0);
    return value;
}

TEST(NwsimBinderyLogin, TheRequestIsTheHandleNameTypeAndPassword)
{
    EXPECT_EQ(static_cast<std::uint16_t>(nwwire::BinderyLogin), 0x07C8);
    nwwire::Writer w;
    // Numbers go lowest byte first, so type 256 is 00 01. A name is a 16-bit length and its
    // characters without a closing zero: OPER becomes 04 00 4f 50 45 52.
    w.u32(0x01020304).name("OPER").u16(256).name("SECRET");
    EXPECT_EQ(w.data().toHex(' '), QByteArray("04 03 02 01 04 00 4f 50 45 52 00 01 06 00 53 45 43 52 45 54"));
}

TEST(NwsimBinderyLogin, OnlyTheRightPasswordLogsTheConnectionIn)
{
    // Adds a server of its own, so the logins here do not touch those other tests use. GUEST has
    // no password, and STAFF has type 512, which the refusals below need.
    ASSERT_EQ(SimAddServer(R"({"name": "BLOGIN", "version": "3.12", "volumes": [{"name": "SYS", "sizeMB": 64, "blockKB": 4}],
        "bindery": [{"name": "OPER", "type": 256, "id": 5, "password": "SECRET"},
                    {"name": "GUEST", "type": 256, "id": 6}, {"name": "STAFF", "type": 512, "id": 7}]})"),
              0);
    ConnRef ref = 0;
    ASSERT_EQ(AttachToServer("BLOGIN", "", ref), 0);
    ConnHandle handle = 0;
    ASSERT_EQ(OpenConnByReference(ref, 1, 0, handle), 0);
    EXPECT_EQ(authState(handle), 0u);

    struct Case {
        const char* name;
        std::uint16_t type;
        const char* password;
        std::int32_t code;
    };
    // 0x89FF answers a wrong password, including one that differs only in case; 0x89FC answers an
    // object that is not found. STAFF exists but not as type 256, so name and type must both
    // match.
    const Case refused[] = {{"OPER", 256, "WRONG", 0x89FF}, {"OPER", 256, "secret", 0x89FF},
                            {"NOBODY", 256, "", 0x89FC}, {"STAFF", 256, "", 0x89FC}, {"GUEST", 256, "X", 0x89FF}};
    for (const Case& c : refused) {
        EXPECT_EQ(LoginToFileServer(handle, c.name, c.type, c.password), c.code) << c.name << " " << c.password;
        EXPECT_EQ(authState(handle), 0u) << "a refused login logs nobody in";
    }
    EXPECT_EQ(LoginToFileServer(handle, "oper", 256, "SECRET"), 0) << "names compare without case";
    EXPECT_EQ(authState(handle), 1u) << "a bindery login";
    EXPECT_EQ(LoginToFileServer(handle, "GUEST", 256, ""), 0) << "no password: only an empty one";
    CloseConn(handle);
    DetachFromServer(ref);
}

TEST(NwsimBinderyLogin, TheSavedStateKeepsOnlyTheHash)
{
    QTemporaryDir dir;
    QFile scenario(dir.filePath("s.json"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write(R"({"servers": [{"name": "B1", "version": "3.12",
        "bindery": [{"name": "OPER", "type": 256, "password": "Bindery-Secret"}]}]})");
    // Closing flushes the text to disk; the state is opened by path next and would otherwise find
    // an empty or partial file.
    scenario.close();
    nwsim::SimState state = nwsim::SimState::open(dir.filePath("s.json"), dir.filePath("data"), true);
    const QByteArray json = QJsonDocument(state.toJson()).toJson();
    // Looks through the whole serialized state, so the plain password would be caught in whatever
    // field it turned up.
    EXPECT_FALSE(json.contains("Bindery-Secret"));
    EXPECT_TRUE(json.contains("pbkdf2-sha256$"));
    const nwsim::Server* server = state.findServer("B1");
    // The conditions run from left to right and guard the pointer, the index and the optional
    // password before the next line uses them.
    ASSERT_TRUE(server && server->bindery.size() == 1 && server->bindery[0].password);
    EXPECT_TRUE(server->bindery[0].password->matches("Bindery-Secret"));
}

} // namespace

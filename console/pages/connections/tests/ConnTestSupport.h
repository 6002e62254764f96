/*
 * Lets the tests fill a connection list without a server. Record makes a scan record, SetIp gives
 * it an address, and ApplyScan marks the rows of a server before it delivers the records as one
 * result. TFakeConnection answers with fixed values, except for the rights, which a test can
 * switch.
 */
#pragma once
// What the Connections page's tests share: records and rows made by hand,
// a connection stand-in and printing of texts.
#include "console/pages/connections/NWConnObjList.h"
#include "shell/KLConnection.h"

#include <QString>
#include <ostream>

// GoogleTest finds this overload through the argument's namespace, so it has to stand beside
// QString and not inside conntest.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace conntest {

inline TConnScanRecord Record(std::uint32_t number, const QString& user, std::uint32_t objectId = 0,
                              std::uint32_t sampleMs = 1000)
{
    TConnScanRecord r;
    r.info.connNumber = number;
    r.info.userName = user;
    r.info.objectId = objectId;
    // An object id of 0, the default, stands for a connection nobody is logged in on.
    r.info.loggedIn = objectId != 0;
    r.info.connType = 2;
    r.sampleMs = sampleMs;
    return r;
}

inline void SetIp(TConnInfoRec& r, std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    r.address = {};
    r.address.bytes[0] = a;
    r.address.bytes[1] = b;
    r.address.bytes[2] = c;
    r.address.bytes[3] = d;
    // Marks the address as IP; left at 0, the bytes are printed as an IPX address.
    r.address.bytes[12] = 11;
}

// One scan of server "FS1" with these records, applied as the job would.
inline void ApplyScan(TNWConnObjList& list, const QList<TConnScanRecord>& records, const QString& server = "FS1")
{
    // Has to come first: the rows marked here and not found among the records are the ones swept.
    list.MarkServer(server);
    TConnScanResult result;
    result.serverName = server;
    result.records = records;
    list.ApplyScan(result);
}

class TFakeConnection : public IKLConnection {
public:
    TFakeConnection(int ref, QString name) : ref_(ref), name_(std::move(name)) {}
    void SetConnRef(int connRef) override { ref_ = connRef; }
    bool IsAtLeast42() const override { return true; }
    bool HasConsoleRights() const override { return console; }
    bool HasServerMgmtRights() const override { return console; }
    QString GetServerName() const override { return name_; }
    int GetConnRef() const override { return ref_; }
    int GetConnNumber() const override { return 7; }
    bool GetFlag() const override { return false; }

    // Answers for console and server management rights alike.
    bool console = true;

private:
    int ref_;
    QString name_;
};

} // namespace conntest

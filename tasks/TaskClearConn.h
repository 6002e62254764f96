#pragma once
// Kind 5, "Clear connections to server": by user name pattern, by network
// address pattern, or every connection with nobody logged in.
#include "tasks/DescribedTask.h"
#include "tasks/NWTaskObject.h"

enum class TClearMode : std::uint8_t { ByUser = 0, ByAddress = 1, NotLoggedIn = 2 };

class TTaskClearConn : public TDescribedTask<TTaskClearConn, TNWTaskObject> {
public:
    static constexpr std::int32_t TypeId = 5;

    TTaskClearConn();

    // The pattern list runs to the end of the file.
    static const TTaskFields<TTaskClearConn>& Fields();
    void Execute(ConnRef connection) override;

    // Only '*' is special; compared ignoring case; "*AB" matches "ABAB".
    static bool WildcardMatch(const QString& pattern, const QString& text);
    // From a connection line "%3d: user - address": the user (between ": "
    // and the last " - ") or the address's last part.
    static QString UserOfLine(const QString& line);
    static QString AddressOfLine(const QString& line);

    QStringList Patterns;
    TClearMode Mode = TClearMode::ByUser;
    int ClearedCount = 0;

private:
    void ClearMatching(ConnRef connection);
};

#pragma once
// Asks a running simulator, with real requests, whether every server of a
// scenario answers: attach, read its information, close, detach.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace nwsim {

// The servers that did not answer, each with why; empty when all did.
QStringList checkServers(std::uint16_t port, const QStringList& servers, int timeoutMs = 5000);

} // namespace nwsim

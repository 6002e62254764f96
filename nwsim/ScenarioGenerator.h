#pragma once
// Scenarios of many servers for load runs: a base scenario (the demo) with
// count more NetWare 6.50 servers in its first tree, named prefix0001,
// prefix0002, ..., each with an address of its own (10.64.x.y), a SYS
// volume and the tree's administrator as operator and manager.
#include <QJsonObject>
#include <QString>

namespace nwsim {

QJsonObject generateScenario(const QJsonObject& base, int count, const QString& prefix = QStringLiteral("NW"));

} // namespace nwsim

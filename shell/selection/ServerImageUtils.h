#pragma once
// The server icon of a monitored server, and the monitor's one-line
// description of a monitored server ("id=name,info,state,connection
// state") taken apart.
#include <QString>

// The icon by connection state (1: 2, 2: 4, 3: 0, others: 1) plus the
// offset of the first text found in the info ("Linux" 35, "4.1" 5, "4.2"
// 10, "5.0" 15, "5.1" 20, "5.6" 25, "5.7" 30).
int GetServerImageIndex(const QString& serverInfo, int connState);
// The highest index GetServerImageIndex gives.
inline constexpr int MaxServerImageIndex = 4 + 35;

struct TServerListLine {
    int id = -1; // -1 when the text before "=" is no number
    QString name;
    QString info;
    int state = 0;
    int connState = 0;
};

// The name ends at the first ",", state and connection state are the last
// two fields, and the info is everything between (it may hold commas).
TServerListLine ParseServerListLine(const QString& line);

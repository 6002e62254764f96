#pragma once
// One counter's minutes as a day file's records make them, kept in memory
// while the file stays as it was: today's file grows all day, and every
// query of the present day would otherwise read it in full again.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

class TDayFileMinutes {
public:
    // Fills the 1440 values with the counter's minutes of the day file at
    // path: the kept ones while its stamp is unchanged and the file had
    // settled when they were made, else those apply makes from no values
    // (and they are kept). An exception from apply keeps nothing.
    void Read(const QString& path, qint32 counterId, qint32* values,
              const std::function<void(qint32* minutes)>& apply);
    // Forgets every file's minutes.
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        QByteArray stamp;
        bool settled = false;
        std::vector<qint32> minutes;
    };
    QHash<QPair<QString, qint32>, Entry> entries_;
};

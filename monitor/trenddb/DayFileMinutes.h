#pragma once
// One counter's minutes as a day file's records make them, kept in memory
// while the file stays as it was: today's file grows all day, and every
// query of the present day would otherwise read it in full again.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include "monitor/trenddb/ConsolidatedFile.h"

#include <functional>
#include <memory>
#include <vector>

class TWatchedStamps;

class TDayFileMinutes {
public:
    // The files' stamps come from stamps when given (kept by the caller),
    // else from a stat each time.
    explicit TDayFileMinutes(TWatchedStamps* stamps = nullptr) : stamps_(stamps) {}

    // Fills the 1440 values with the counter's minutes of the day file at
    // path: the kept ones while its stamp is unchanged and the file had
    // settled when they were made, else those apply makes from no values
    // (and they are kept). An exception from apply keeps nothing.
    void Read(const QString& path, qint32 counterId, qint32* values,
              const std::function<void(qint32* minutes)>& apply);
    // The consolidated values of those minutes, made once per state of the
    // file and held as made for as long as the caller keeps them.
    std::shared_ptr<const TConsolidatedDay> Summary(const QString& path, qint32 counterId, bool percent,
                                                    const std::function<void(qint32* minutes)>& apply);
    // Forgets every file's minutes.
    void Clear() { entries_.clear(); }

private:
    struct Entry {
        QByteArray stamp;
        bool settled = false;
        std::vector<qint32> minutes;
        std::shared_ptr<const TConsolidatedDay> summary; // null until asked for
        bool percent = false; // the rule the summary was made with
    };
    // The entry of the file as it is now, made again when it changed.
    Entry& Current(const QString& path, qint32 counterId, const std::function<void(qint32* minutes)>& apply);
    TWatchedStamps* const stamps_;
    QHash<QPair<QString, qint32>, Entry> entries_;
};

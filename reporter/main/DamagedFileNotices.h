#pragma once
// Tells each damaged file once: a list refreshed whenever its folder
// changes would otherwise repeat the same complaint. A file counts as new
// again once it was changed (another size or time of change).
#include <QSet>
#include <QString>
#include <QStringList>

class TDamagedFileNotices {
public:
    // Notes a damaged file with what is wrong with it; true the first time
    // this state of the file is noted.
    bool Note(const QString& file, const QString& problem);
    // The texts noted since the last take, one a file, and forgets them.
    QStringList TakeNew();

private:
    QSet<QString> told_;
    QStringList pending_;
};

#pragma once
// The processes of a Linux server: an observable list of TOESProcessData
// (owned) with an index by process number, updated from one ps and one top
// output at a time. An update adds the processes ps shows for the first
// time, reports the ones whose values moved and deletes those ps no longer
// shows, so observers hear only real changes.
#include "foundation/ListStorage.h"
#include "monitor/datalists/OESProcessData.h"

#include <QHash>
#include <QString>

class TOESProcessList : public TListStorage {
public:
    TOESProcessList();

    // The record of the process, or null. Hold a lock while using it.
    TOESProcessData* Find(qint32 processId) const;

    // Takes the output of "ps ahx -o pid,comm,%cpu,%mem,rss,vsize,time,
    // thcount,state,user:32,group:32,tty" and, when not empty, top's batch output,
    // whose percentages and page faults win over ps's.
    void Update(const QString& psOutput, const QString& topOutput);

    quint32 Generation() const { return generation_; }

protected:
    void ItemAdded(QObject* object, int index) override;
    void ItemRemoved(QObject* object, int index) override;
    void ItemsCleared() override;

private:
    void ReadPs(const QString& output);
    void ReadTop(const QString& output);

    QHash<qint32, TOESProcessData*> index_;
    quint32 generation_ = 0;
};

#pragma once
// The volumes of three servers as a grid's source: a key column, the
// server to group by, numbers for sums and bars, a note holding the CSV
// separator, a quote and CR LF, and two detail rows (open files) under
// FS1/SYS.
#include "ui/tests/export/ExportTestSupport.h"

#include <QList>
#include <QStandardItemModel>
#include <QString>
#include <QVariant>

namespace gridtest {

enum Column { Id = 0, Server = 1, Files = 2, Used = 3, Note = 4 };

struct Volume {
    QString id;
    QString server;
    int files;
    int used;
    QString note;
};

inline QList<Volume> SampleVolumes()
{
    return {
        {QStringLiteral("FS1/SYS"), QStringLiteral("FS1"), 1200, 75, QStringLiteral("a;b")},
        {QStringLiteral("FS1/DATA"), QStringLiteral("FS1"), 300, 20, QStringLiteral("say \"hi\"")},
        {QStringLiteral("FS2/SYS"), QStringLiteral("FS2"), 800, 50, QStringLiteral("line1\r\nline2")},
        {QStringLiteral("FS2/APPS"), QStringLiteral("FS2"), 50, 10, QString()},
        {QStringLiteral("FS3/SYS"), QStringLiteral("FS3"), 10, 120, QStringLiteral("ok")},
    };
}

inline QList<QStandardItem*> Row(const Volume& v)
{
    QList<QStandardItem*> items;
    items << new QStandardItem(v.id) << new QStandardItem(v.server);
    auto* files = new QStandardItem;
    files->setData(v.files, Qt::EditRole);
    auto* used = new QStandardItem;
    used->setData(v.used, Qt::EditRole);
    items << files << used << new QStandardItem(v.note);
    return items;
}

// Fills (or refills) the model; the detail rows go under rows whose id is
// a key of details.
inline void FillVolumes(QStandardItemModel& model, const QList<Volume>& volumes,
                        const QList<Volume>& details = {}, const QString& detailOwner = QStringLiteral("FS1/SYS"))
{
    model.clear();
    model.setHorizontalHeaderLabels({QStringLiteral("Volume"), QStringLiteral("Server"), QStringLiteral("Files"),
                                     QStringLiteral("Used"), QStringLiteral("Note")});
    for (const Volume& v : volumes) {
        QList<QStandardItem*> row = Row(v);
        if (v.id == detailOwner) {
            for (const Volume& d : details)
                row.first()->appendRow(Row(d));
        }
        model.appendRow(row);
    }
}

inline QList<Volume> SampleDetails()
{
    return {
        {QStringLiteral("SYS:SYSTEM\\AUTOEXEC.NCF"), QStringLiteral("FS1"), 1, 0, QStringLiteral("open")},
        {QStringLiteral("SYS:ETC\\HOSTS"), QStringLiteral("FS1"), 2, 0, QStringLiteral("locked")},
    };
}

} // namespace gridtest

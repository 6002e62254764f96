#pragma once
// Watches the Reports folder and every folder below it (and the template
// files in them) and tells of changes once per burst: a copy or a delete
// of many files gives one changed() a little after the last event. The
// folders are re-armed at every Rearm, which the lists call at each
// refresh, so folders made since are watched too.
#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

class TReportsWatcher : public QObject {
    Q_OBJECT
public:
    // The folder is created when missing.
    explicit TReportsWatcher(const QString& folder, QObject* parent = nullptr);

    QString Folder() const { return folder_; }
    // Watches the folder tree as it is now.
    void Rearm();

Q_SIGNALS:
    void changed();

private:
    QString folder_;
    QFileSystemWatcher* watcher_;
    QTimer* burst_;
};

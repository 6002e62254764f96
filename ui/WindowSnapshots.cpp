/*
 * A repeating timer, owned by the window so that it ends with it, grabs the window into an image
 * file.
 */
#include "ui/WindowSnapshots.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

void StartWindowSnapshots(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KAL_TEST_SNAPSHOT");
    if (folder.isEmpty() || !window || name.isEmpty())
        return;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    auto* timer = new QTimer(window);
    QObject::connect(timer, &QTimer::timeout, window, [window, path] {
        const QString temporary = path + QStringLiteral(".tmp.png");
        if (window->grab().save(temporary)) {
            // QFile::rename does not overwrite, so the previous picture must go first.
            QFile::remove(path);
            QFile::rename(temporary, path);
        }
    });
    timer->start(1000);
}

/*
 * Counts nested calls so that the first push sets the override cursor and the last pop restores
 * it.
 */
#include "ui/BusyCursor.h"

#include <QGuiApplication>
#include <QThread>

namespace {

int nesting = 0; // main thread only

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

void PushCursor()
{
    if (!onMainThread())
        return;
    if (nesting++ == 0)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void PopCursor()
{
    // A pop without a push is ignored, so the count never drops below zero.
    if (!onMainThread() || nesting == 0)
        return;
    if (--nesting == 0)
        QGuiApplication::restoreOverrideCursor();
}

#pragma once
// The HelpView object on the session bus: IHelpView's HHelpA and the
// lifetime calls. Every peer that calls the object holds it until it calls
// Release or leaves the bus; when the last holder has gone (or none came
// within a minute of the start) the object asks its process to end.
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>
#include <QSet>
#include <QTimer>

class HelpViewer;

class HelpViewService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tovik.Vuedoc.IHelpView")
public:
    HelpViewService(HelpViewer& viewer, const QDBusConnection& bus, QObject* parent = nullptr);

public Q_SLOTS:
    // HTML Help's call; Caller is not used. Data is a number, or text for
    // the commands that take text (see helpview::HtmlHelpCommand).
    int HHelpA(uint Caller, const QString& HFile, int Cmd, const QDBusVariant& Data);
    // "<help file>::<topic>" of the help window shown last.
    QString CurrentTopic();
    // Holds the object for the caller; returns the process's id.
    qlonglong AddRef();
    void Release();

Q_SIGNALS:
    void lastHolderGone();

private:
    void holdCaller();
    void dropHolder(const QString& peer);

    HelpViewer& m_viewer;
    QDBusServiceWatcher m_watcher;
    QSet<QString> m_holders;
    QTimer m_firstCaller;
};

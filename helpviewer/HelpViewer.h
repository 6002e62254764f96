#pragma once
// What a HelpView object does with a help call: opens the help file,
// keeps one window per file and shows the topic the command asks for.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

class HelpWindow;

class HelpViewer : public QObject {
    Q_OBJECT
public:
    explicit HelpViewer(QObject* parent = nullptr);
    ~HelpViewer() override;

    // File: the help file, optionally followed by "::/" and a topic
    // ("/help/kl7.chm::/start.htm"; blanks before "::" are ignored). A
    // relative name means the viewer's own current folder, which it never
    // changes. Returns the window's number (above 0) for the display
    // commands, 0 when the file has no such topic or context or the
    // command is not supported or closes windows, -1 when the help file is
    // missing or cannot be read.
    qint32 HHelpA(const QString& file, qint32 command, const QVariant& data);

    // "<help file>::<topic>" ("/help/kl7.chm::/start.htm") of the window
    // shown last; empty when none is open.
    QString currentTopic() const;

    QList<HelpWindow*> windows() const;
    void closeAll();

private:
    // The window of the file, opened when there is none; null when the
    // file cannot be read.
    HelpWindow* windowFor(const QString& path, bool& created);

    QMap<QString, QPointer<HelpWindow>> m_windows;   // by the file's path
    QPointer<HelpWindow> m_lastShown;
    qint32 m_nextNumber = 1;
};

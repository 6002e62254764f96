#pragma once
// pgview's automation object on the session bus: bus name
// "com.tovik.pgview", object "/PGViewer", interface
// "com.tovik.pgview.IPGViewer" with the one method ViewChart. The method
// takes a chart request and, as the program has always done, answers
// success without acting on it. The object has no events. One pgview
// process serves every caller.
#include <QObject>
#include <QString>

class QDBusConnection;

namespace pgviewbus {

inline const QString kServiceName = QStringLiteral("com.tovik.pgview");
inline const QString kObjectPath = QStringLiteral("/PGViewer");
inline const QString kInterface = QStringLiteral("com.tovik.pgview.IPGViewer");

} // namespace pgviewbus

class TPGViewer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.tovik.pgview.IPGViewer")
public:
    using QObject::QObject;

    // Registers the object and takes the bus name; false (with the reason)
    // when the bus or the name is not to be had.
    bool Serve(QDBusConnection bus, QString* error);

public Q_SLOTS:
    void ViewChart(const QString& Template, const QString& Counter, const QString& TimeFrame, const QString& Server,
                   const QString& Units);
};

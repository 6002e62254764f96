#pragma once
// The process's time zone (TZ) set for a scope and put back as it was,
// set or unset, at its end.
#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class ZoneScope {
public:
    explicit ZoneScope(const QByteArray& zone) : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        Set(zone);
    }
    ~ZoneScope()
    {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

    void Set(const QByteArray& zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray previous_;
    bool had_;
};

#pragma once
// What the model's tests share: a byte builder that writes the file layout
// by hand (independently of the model's writers), a private data folder,
// and a clock the period arithmetic reads.
#include "reporter/model/PeriodClock.h"
#include "reporter/model/TrendParam.h"

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>

class Bytes {
public:
    Bytes& u8(int v)
    {
        data_.append(char(v));
        return *this;
    }
    Bytes& i32(qint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data_.append(b, 4);
        return *this;
    }
    Bytes& real(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        data_.append(b, 8);
        return *this;
    }
    // Short string of Latin-1 text (ANSI for these characters).
    Bytes& str(const QByteArray& s)
    {
        char b[2];
        qToLittleEndian(quint16(s.size()), b);
        data_.append(b, 2).append(s);
        return *this;
    }
    Bytes& lstr(const QByteArray& s)
    {
        i32(qint32(s.size()));
        data_.append(s);
        return *this;
    }
    Bytes& list(const QList<QByteArray>& items)
    {
        i32(qint32(items.size()));
        for (const QByteArray& s : items)
            str(s);
        return *this;
    }
    Bytes& raw(const QByteArray& b)
    {
        data_.append(b);
        return *this;
    }
    // The title record of a new TPgvReportText holding text.
    Bytes& title(const QByteArray& text, int alignment = 0, qint32 size = 8)
    {
        return lstr(text).u8(alignment).lstr("Tahoma").i32(size).i32(qint32(0xFF000008)).lstr("[]");
    }
    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
};

// KALMORA_HOME pointing at a fresh folder for the test's life.
class PrivateHome {
public:
    PrivateHome()
    {
        old_ = qgetenv("KALMORA_HOME");
        qputenv("KALMORA_HOME", dir_.path().toUtf8());
    }
    ~PrivateHome()
    {
        if (old_.isEmpty())
            qunsetenv("KALMORA_HOME");
        else
            qputenv("KALMORA_HOME", old_);
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
};

// A present time that stands still, handed to what the test makes.
inline TPeriodClock FixedClock(const QDateTime& now)
{
    return TPeriodClock([now] { return now; });
}

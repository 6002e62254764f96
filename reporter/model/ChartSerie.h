#pragma once
// One series of a chart: which counter of which server, the values stored
// with a saved report, and how it is drawn.
#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

// A day/time mask: 7 day records of 13 bytes, Sunday first, bits 0..95 the
// quarter hours of the day.
inline constexpr int kDayTimeMaskSize = 91;
// Bits 0 to 96 set in every day.
QByteArray DefaultDayTimeMask();

enum TValueKind : quint8 { vkAverage = 0, vkMinimum = 1, vkMaximum = 2, vkAvailability = 3 };
// "Average", "Minimum", "Maximum", "Availability"; empty for others.
QString ValueKindName(int kind);
// Ignores case; 0 for an unknown name.
int ValueKindOf(const QString& name);

class TTSerie {
public:
    QString Counter = QStringLiteral("Noname");
    QString Server;
    qint32 ServerId = -1;
    // A saved report's data; empty = read from the monitor.
    QList<double> Values;
    qint32 Color = 255;
    bool Shown = true;
    double Multiplier = 1.0;
    quint8 BarStyle = 0;
    quint8 PenWidth = 1;
    quint8 PenStyle = 0;
    quint8 ValueKind = vkAverage;
    QByteArray Mask = DefaultDayTimeMask();
    QString Text;
    quint8 Flag = 0;

    // The layout of the given version (hundredths: 106 for 1.06).
    void Read(QIODevice& stream, int version);
    // Always the current layout.
    void Write(QIODevice& stream) const;

    bool operator==(const TTSerie&) const = default;
};

#pragma once
// TDayTimeMaskDlg ("Day/Time mask"): the half hours of each weekday a
// series reads. The mask is 7 day records of 13 bytes, Sunday first, bit
// n of a record (byte n / 8, bit n % 8) the quarter hour n; a half-hour
// cell shows its first quarter's bit and sets both of its quarters.
#include <QByteArray>
#include <QDialog>

class TTimeGrid;

class TDayTimeMaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDayTimeMaskDlg(QWidget* parent = nullptr);

    // Shows the mask; on OK writes the grid back (bits above 95 cleared)
    // and returns true. A shorter mask reads as unset there and comes back
    // full length.
    bool Edit(QByteArray& mask);

    TTimeGrid* Grid() const { return grid_; }
    void LoadMask(const QByteArray& mask);
    QByteArray StoreMask() const;

private:
    TTimeGrid* grid_ = nullptr;
};

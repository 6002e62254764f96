#pragma once
// "Changing date": a date and time picker for one entry date. Opened from
// a menu item or a tool button it is centred and movable and shows the
// path; placed by a control it opens under the control (right edges
// aligned, above it when there is no room below) as a tool window without
// the path line.
#include <QDialog>

#include <cstdint>

class QDateEdit;
class QLabel;
class QTimeEdit;

class TChangeDateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TChangeDateDlg(QWidget* parent = nullptr);

    // A QAction (menu item, tool button) or null: no placement; a widget:
    // placed by it.
    void PlaceAt(QObject* component);
    bool Placed() const { return placed_; }
    void SetTimeShown(bool shown);

    // fileDate: date in the high 16 bits, time in the low. True when the
    // user chose a new value or "Clear..." (0).
    bool Execute(std::uint32_t& fileDate, const QString& caption, const QString& path);

    // The parts of Execute around its modal loop (tests drive them).
    void Prepare(std::uint32_t fileDate, const QString& caption, const QString& path);
    enum class Outcome { Cancelled, Confirmed, Cleared };
    // The result of an outcome: false for no change.
    bool Finish(Outcome outcome, std::uint32_t& fileDate) const;

    QDateEdit* DateBox() const { return date_; }
    QTimeEdit* TimeBox() const { return time_; }
    QLabel* PathLabel() const { return path_; }
    QLabel* CaptionLabel() const { return caption_; }

    // The screen place for a dialog of size under a control of rect (both
    // in screen coordinates) on a screen of height screenBottom.
    static QPoint PlaceUnder(const QRect& control, const QSize& size, int screenBottom);

private:
    QDateEdit* date_;
    QTimeEdit* time_;
    QLabel* caption_;
    QLabel* path_;
    bool placed_ = false;
    bool timeShown_ = true;
    std::uint32_t initial_ = 0;
    Outcome outcome_ = Outcome::Cancelled;
};

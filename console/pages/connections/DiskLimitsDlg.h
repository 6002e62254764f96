#pragma once
// "Change User Disk Space Limits": a user's space restriction on each
// volume, edited in KB and kept in whole 4 KB blocks. An empty limit means
// no limit; 0 is refused (sent as it was typed it would have removed the
// limit, giving unlimited space to a user meant to be blocked).
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class IKLShell;
class QComboBox;
class QTableWidget;

// What a typed "Limit (KB)" becomes.
struct TLimitEntry {
    bool accepted = false;
    bool noLimit = false; // empty text
    qint64 limitBytes = 0; // in whole 4 KB blocks
    QString message; // the box shown, when one is
};
inline constexpr qint64 MaxLimitKb = 1073741823; // 3FFFFFFF hexadecimal
TLimitEntry ParseLimitKb(const QString& text);

struct TVolumeLimit {
    QString volName;
    qint64 oldLimit = 0; // bytes, 0 for none
    std::optional<qint64> limit; // bytes; empty: no limit
    qint64 spaceUsed = 0;
    qint64 spaceAvail = 0;
};

class TChangeUserDiskLimitsDlg : public QDialog {
    Q_OBJECT
public:
    // shell: handed to the object picker (may be null).
    explicit TChangeUserDiskLimitsDlg(IKLShell* shell, QWidget* parent = nullptr);

    // Loads the object's limits, runs the dialog and applies the changes
    // after "OK". The dialog's result.
    int Execute(std::uint32_t connRef, std::uint32_t objectId);

    // The steps of Execute.
    void Load(std::uint32_t connRef, std::uint32_t objectId);
    // Shows its boxes; false when the object name is unknown.
    bool Apply();

    // The button of "User:": picks another object ("Select identifier");
    // a name differing from the current one (case ignored) takes its place
    // and its limits are loaded.
    void PickAnotherObject();
    // The picker PickAnotherObject asks: given the current name, the chosen
    // name and object id; false when cancelled. The owner selection dialog
    // unless a test replaces it.
    std::function<bool(const QString& current, QString& name, std::int64_t& id)> PickObject;

    // Takes a typed limit for a row as the editor does; false when refused.
    bool SetLimitText(int row, const QString& text);
    const std::vector<TVolumeLimit>& Limits() const { return limits_; }
    QComboBox* IdName() const { return idName_; }
    QTableWidget* Table() const { return table_; }

private:
    void Fill();

    QComboBox* idName_;
    QTableWidget* table_;
    std::uint32_t connRef_ = 0;
    std::uint32_t objectId_ = 0;
    std::vector<TVolumeLimit> limits_;
    bool filling_ = false;
};

#pragma once
// The 13 attribute boxes of the copy and file-properties dialogs, each on,
// off or grey ("don't change"), with the rules that tie them: "Read-only"
// locks "Rename Inhibit" and "Delete Inhibit", "Don't Compress" excludes
// "Immediate Compression". Its pop-up menu sets all boxes at once.
#include "netware/filescore/AttributeBoxes.h"

#include <QWidget>
#include <array>

class QCheckBox;

class TAttributePanel : public QWidget {
    Q_OBJECT
public:
    // copyReadOnly: "Read-only" hands its state to the two inhibit boxes
    // (the copy dialog); withGrayAll: the menu offers "Gray All".
    TAttributePanel(bool copyReadOnly, bool withGrayAll, QWidget* parent = nullptr);

    void SetAll(TBoxState state);
    std::array<TBoxState, 13> States() const;
    QCheckBox* Box(std::uint32_t bit) const;
    // Attributes and keep mask of the boxes' states.
    void Result(std::uint32_t& attributes, std::uint32_t& keepMask) const;

private:
    void ApplyRules(QCheckBox* changed);

    std::array<QCheckBox*, 13> boxes_{};
    bool copyReadOnly_;
};

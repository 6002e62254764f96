#pragma once
// A panel that lays its child widgets out in rows of equal cells: in the
// order of OnCompare when set, else by position (top, then left), hidden
// children last. It grows to the height its rows need, so a scroll area
// around it scrolls.
#include <QList>
#include <QWidget>

#include <functional>

class TControlMgr : public QWidget {
    Q_OBJECT
public:
    using CompareProc = std::function<int(TControlMgr& sender, QWidget* a, QWidget* b)>;

    explicit TControlMgr(QWidget* parent = nullptr);

    int ControlWidth() const { return cellWidth_; }
    int ControlHeight() const { return cellHeight_; }
    void SetCellSize(int width, int height);
    void SetMargins(int left, int top);
    void SetSpacing(int horizontal, int vertical);
    // Lays out once with compare, then restores the previous order rule.
    void SortWith(const CompareProc& compare);
    void SetOnCompare(CompareProc compare) { onCompare_ = std::move(compare); }
    // Nested; the outermost enable lays out.
    void DisableAlign() { ++alignDisabled_; }
    void EnableAlign();
    void AlignControls();
    // The children in layout order (the place numbers).
    const QList<QWidget*>& Placed() const { return placed_; }
    int PlaceOf(QWidget* control) const { return int(placed_.indexOf(control)); }

    std::function<void()> onControlsAligned;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    int cellWidth_ = 170;
    int cellHeight_ = 120;
    int leftMargin_ = 0;
    int topMargin_ = 0;
    int hSpacing_ = 0;
    int vSpacing_ = 0;
    int alignDisabled_ = 0;
    bool aligning_ = false;
    CompareProc onCompare_;
    QList<QWidget*> placed_;
};

#pragma once
// TBox: a panel that descendants fill with their own controls, built in
// their constructors (or from a .ui form), the way forms are. As a plain
// box it is 320 x 240, raised one pixel, and shows its caption centred.
#include <QFrame>
#include <QString>

// True when the active window belongs to this program (all of its windows
// live on the main thread).
bool ActiveWindowIsOwn();

class TBox : public QFrame {
    Q_OBJECT
public:
    explicit TBox(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    // Raised (the default), lowered or none.
    enum TBevel { bvNone, bvLowered, bvRaised };
    TBevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevel bevel);
    // A transparent box paints no background and shows its parent.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    TBevel bevelOuter_ = bvRaised;
    bool transparent_ = false;
};

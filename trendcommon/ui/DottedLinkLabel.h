#pragma once
// A link label underlined with a dotted line (every other pixel, in the
// text colour, along the label's last pixel row); two pixels taller than
// its text either way.
#include "ui/ExLabel.h"

class TDottedLinkLabel : public TExLabel {
    Q_OBJECT
public:
    explicit TDottedLinkLabel(QWidget* parent = nullptr);
    explicit TDottedLinkLabel(const QString& caption, QWidget* parent = nullptr);

    bool DottedUnderline() const { return dottedUnderline_; }
    void SetDottedUnderline(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dottedUnderline_ = true;
};

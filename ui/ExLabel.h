#pragma once
// A label that acts as a link and can mark the part of a path or dotted
// name under the mouse: over "C:\Data\Logs" with exl_TrackPath and the
// mouse on "Data", Selected() is "C:\Data\"; over "a.b.c" with
// exl_TrackName and the mouse on "b", it is "b.c".
#include "ui/ColorUtils.h"

#include <QColor>
#include <QFlags>
#include <QLabel>

enum TExLBorderEdge { exl_topLeft = 1, exl_bottomRight = 2 };
Q_DECLARE_FLAGS(TExLBorderStyle, TExLBorderEdge)
Q_DECLARE_OPERATORS_FOR_FLAGS(TExLBorderStyle)

enum TExlBorderKind { exl_Sunken = 0, exl_Raised = 1, exl_Flat = 2, exl_Grid = 3 };

enum TTrackStyle {
    exl_TrackNone = 0,      // no reaction to the mouse
    exl_TrackSimple = 1,    // the whole caption is the link
    exl_TrackPath = 2,      // the path up to the part under the mouse
    exl_TrackName = 3,      // the name from the part under the mouse on
    exl_TrackNameLeft = 4,  // the name up to the part under the mouse
};

class TExLabel : public QLabel {
    Q_OBJECT
public:
    explicit TExLabel(QWidget* parent = nullptr);
    explicit TExLabel(const QString& caption, QWidget* parent = nullptr);

    bool ForceWindowColor() const { return forceWindowColor_; }
    void SetForceWindowColor(bool on);
    bool EndEllipsis() const { return endEllipsis_; }
    void SetEndEllipsis(bool on);
    bool PathEllipsis() const { return pathEllipsis_; }
    void SetPathEllipsis(bool on);
    // Size follows the text (the default); end ellipsis only without it.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // Transparent labels paint no background (the default, as forms make
    // every label transparent).
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    // "&" marks an accelerator (off by default: paths keep their "&").
    bool ShowAccelChar() const { return showAccelChar_; }
    void SetShowAccelChar(bool on);

    TExLBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TExLBorderStyle style);
    TExlBorderKind BorderKind() const { return borderKind_; }
    void SetBorderKind(TExlBorderKind kind);
    int LeftMargin() const { return leftMargin_; }
    void SetLeftMargin(int margin);
    int Rightmargin() const { return rightMargin_; }
    void SetRightmargin(int margin);

    TTrackStyle TrackStyle() const { return trackStyle_; }
    void SetTrackStyle(TTrackStyle style);
    // Separator of the name styles ("." by default); paths use ":" and "\".
    QChar NameSeparator() const { return nameSeparator_; }
    void SetNameSeparator(QChar separator) { nameSeparator_ = separator; }
    // Colour of the tracked text (the font colour at creation) and of the
    // rest (clBtnShadow).
    TColor TrackColor() const { return trackColor_; }
    void SetTrackColor(TColor color);
    TColor TrackInactive() const { return trackInactive_; }
    void SetTrackInactive(TColor color);
    bool TrackBold() const { return trackBold_; }
    void SetTrackBold(bool on);
    bool TrackUnderline() const { return trackUnderline_; }
    void SetTrackUnderline(bool on);

    // The part of the caption that a click means: the whole caption
    // without a mark or with exl_TrackSimple; the text after the mark with
    // exl_TrackName; otherwise the text up to and including the mark.
    QString Selected() const;
    QString GetSelected() const { return Selected(); }

    bool Hot() const { return hot_; }
    // 1-based position where the tracked part ends; 0 = none.
    int Mark() const { return mark_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Init();
    QFont TrackFont() const;
    // The font the first Mark characters are measured and drawn in.
    QFont PrefixFont() const;
    QRect TextRect() const;
    int TextOriginX(const QRect& textRect) const;
    int MarkAt(int x) const;
    void SetMark(int mark);
    void UpdateHot();
    bool WindowActive() const;
    int BorderWidth(TExLBorderEdge edge) const;
    QString ShownText(const QFontMetrics& metrics, int width) const;
    void DrawTextPart(QPainter& painter, const QRect& rect, const QString& text, const QFont& font,
                      const QColor& color) const;
    void DrawBorder(QPainter& painter) const;

    bool forceWindowColor_ = false;
    bool endEllipsis_ = false;
    bool pathEllipsis_ = false;
    bool autoSize_ = true;
    bool transparent_ = true;
    bool showAccelChar_ = false;
    TExLBorderStyle borderStyle_;
    TExlBorderKind borderKind_ = exl_Sunken;
    int leftMargin_ = 0;
    int rightMargin_ = 0;
    TTrackStyle trackStyle_ = exl_TrackNone;
    QChar nameSeparator_ = QLatin1Char('.');
    TColor trackColor_ = clWindowText;
    TColor trackInactive_ = clBtnShadow;
    bool trackBold_ = false;
    bool trackUnderline_ = false;

    bool hot_ = false;
    bool pressed_ = false;
    int mark_ = 0;
};

#pragma once
// A picture control that fades with the mouse: drawn at alpha 200
// normally, 255 under the mouse, 220 while pressed and 100 when disabled
// (with HotTrack; 255 always without it), over whatever lies beneath it.
#include <QImage>
#include <QList>
#include <QWidget>

#include <functional>

class TActiveGraphic : public QWidget {
    Q_OBJECT
public:
    enum TMouseState { msNormal = 0, msHot = 1, msDown = 2 };
    // May change the alpha (0..255) the picture is drawn with.
    using TTrackEvent = std::function<void(TActiveGraphic* sender, int& alpha)>;

    explicit TActiveGraphic(QWidget* parent = nullptr);

    // The indexed picture list and the index shown (-1 = none).
    const QList<QImage>& Bitmaps() const { return bitmaps_; }
    void SetBitmaps(const QList<QImage>& bitmaps);
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    // A picture shown instead of the list's (null = none).
    void SetPicture(const QImage& picture);

    // The control takes the picture's size.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // Pixels of the picture's bottom-left colour become transparent; with
    // SmoothMask only exact (opaque) matches, with softened edges.
    bool AutoCreateMask() const { return autoCreateMask_; }
    void SetAutoCreateMask(bool on);
    bool SmoothMask() const { return smoothMask_; }
    void SetSmoothMask(bool on);
    bool HotTrack() const { return hotTrack_; }
    void SetHotTrack(bool on);
    void SetOnGetTrackAlpha(TTrackEvent handler) { onGetTrackAlpha_ = std::move(handler); }

    TMouseState MouseState() const { return state_; }
    // Sets the state (fires stateChanged and repaints with HotTrack).
    void SetMouseState(TMouseState state);
    // The alpha the picture is drawn with now.
    int TrackAlpha();
    // The picture as drawn: the override or Bitmaps[ImageIndex], masked
    // when asked; null when there is none.
    QImage CurrentPicture() const;
    // The masked copy of a picture.
    static QImage CreateMask(const QImage& picture, bool smooth);

    QSize sizeHint() const override;

Q_SIGNALS:
    void stateChanged();
    void mouseEntered();
    void mouseLeft();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool InsideClient(QPointF pos) const;
    void ApplyAutoSize();

    QList<QImage> bitmaps_;
    QImage picture_;
    int imageIndex_ = -1;
    bool autoSize_ = false;
    bool autoCreateMask_ = false;
    bool smoothMask_ = false;
    bool hotTrack_ = true;
    TTrackEvent onGetTrackAlpha_;
    TMouseState state_ = msNormal;
    bool pressed_ = false;
};

#pragma once
// Containers that show their parent through them while the skin asks for
// transparent backgrounds: a panel with a caption, a notebook page and a
// group box. Each paints its own background (the palette's Window colour)
// only when TransparentBackgrounds is off or its ParentBackground is off.
#include <QFrame>
#include <QGroupBox>
#include <QString>
#include <QWidget>

// Whether a container paints its own background.
bool PaintsOwnBackground(bool parentBackground);

class TTransparentPanel : public QFrame {
    Q_OBJECT
public:
    explicit TTransparentPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    bool parentBackground_ = true;
};

// ("Trensparent" is spelt as the forms name the class.)
class TTrensparentPage : public QWidget {
    Q_OBJECT
public:
    explicit TTrensparentPage(QWidget* parent = nullptr);
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool parentBackground_ = true;
};

class TTransparentGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TTransparentGroupBox(QWidget* parent = nullptr);
    explicit TTransparentGroupBox(const QString& title, QWidget* parent = nullptr);
    bool ParentBackground() const { return parentBackground_; }
    void SetParentBackground(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool parentBackground_ = true;
};

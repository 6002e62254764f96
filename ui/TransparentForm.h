#pragma once
// Bases of forms embedded into other windows.
#include <QString>
#include <QWidget>

// A form that shows its parent's background through it while Transparent
// (the default).
class TTransparentForm : public QWidget {
    Q_OBJECT
public:
    explicit TTransparentForm(QWidget* parent = nullptr);

    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);

private:
    bool transparent_ = true;
};

// The base of the multiple-server analysis window: three overridable
// steps, the first naming the button area.
class TBaseForm : public QWidget {
    Q_OBJECT
public:
    explicit TBaseForm(QWidget* parent = nullptr) : QWidget(parent) {}

    virtual QString ButtonsName() const { return QStringLiteral("Buttons"); }
    virtual void PrepareForm() {}
    virtual void UpdateForm() {}
};

#pragma once
// Base of the task pages the task wizard shows, one per kind: a borderless
// widget whose caption is its instruction text. A page computes whether it
// is complete on show and after every change that can affect it, and tells
// the wizard through OnValidChange (its Next button).
#include <QString>
#include <QWidget>

#include <functional>

class IKLShell;
class QMenu;

class TTaskOptionsForm : public QWidget {
    Q_OBJECT
public:
    using ValidChangeHandler = std::function<void(TTaskOptionsForm* sender, bool valid)>;

    explicit TTaskOptionsForm(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    virtual bool IsValid() const = 0;
    // Computes the validity and reports it.
    void CheckValid() { DoValidChange(IsValid()); }

    ValidChangeHandler OnValidChange;

    // The shell whose pictures and options the page's directory pickers
    // take: set by the wizard that makes the page (null without one). A
    // page whose parts pick as well passes it on.
    virtual void SetShell(IKLShell* shell) { shell_ = shell; }
    IKLShell* Shell() const { return shell_; }

protected:
    void DoValidChange(bool valid);
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString caption_;
    IKLShell* shell_ = nullptr;
};

// Adds the variables "Server", "Date" and "RunPath" (tags 0, 1, 2) to the
// menu: under the item captioned caption (found ignoring "&" and case,
// made when missing), or directly into the menu when caption is empty.
void AddVariableMenu(QMenu* menu, const QString& caption, const std::function<void(int tag)>& onClick);
// "$" and the variable's name of the tag.
QString VariableMarker(int tag);

#pragma once
// The options window: every console-wide option on pages picked from a tree
// (General, File Manager and Remote with their sub-pages; the tree never
// collapses). It edits the console's options object: the controls are
// filled from it when the window shows; OK writes them back and to the
// registry (without noting the time, so the next tick reloads and tells
// the console once more); Cancel brings back the stored values. The
// default server properties frame keeps its own stored state.
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TColorPicker;
class TConsoleOptions;
class TPortalTrustOptionsPage;
class TServerPropertiesFrame;
struct TOptionValues;

class TSettingsDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsDlg(TConsoleOptions& options, QWidget* parent = nullptr);
    ~TSettingsDlg() override;

    // Shows the window modally; true for OK.
    bool Execute();

    // The control of a component name ("cb_ShowNSS", "clChart"); null when
    // there is none.
    QWidget* Control(const QString& name) const;
    QCheckBox* Check(const QString& name) const;
    TColorPicker* Color(const QString& name) const;
    QTreeWidget* ParamTree() const { return tree_; }
    QStackedWidget* SetupPages() const { return pages_; }
    QLabel* HeaderLabel() const { return headerLabel_; }
    TServerPropertiesFrame* DefServerProperties() const { return frame_; }
    // The user's portal trust (CA file, accepted certificates, plain-HTTP
    // logins): read at each show, written at OK.
    TPortalTrustOptionsPage* PortalTrust() const { return portalTrust_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    // The controls from the options object; the frame from its store.
    void LoadControls();
    // The options object from the controls.
    void StoreControls();
    void ApplyColors();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Binding;
    QWidget* AddPage(const QString& title, int tag);
    void BuildPages();
    void BuildTree();
    void TreeChanged();
    void UpdateInterlocks();
    void OkClicked();
    void CancelClicked();
    template <typename T>
    T* Add(QWidget* page, T* control, const QString& name);

    TConsoleOptions& options_;
    QTreeWidget* tree_;
    QStackedWidget* pages_;
    QLabel* header_;
    QLabel* headerLabel_;
    QWidget* top_;
    QWidget* bottom_;
    QPushButton* ok_;
    QPushButton* cancel_;
    TServerPropertiesFrame* frame_ = nullptr;
    TPortalTrustOptionsPage* portalTrust_ = nullptr;
    QList<int> tags_;
    QList<Binding> bindings_;
};

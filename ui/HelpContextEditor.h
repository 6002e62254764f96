#pragma once
// "Help Assistant 3.0 - Help Context Editor": shows a control's path and
// help context and writes a new context into the program's context table.
#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class THelpAssist;

class THelpAssistEditor : public QDialog {
    Q_OBJECT
public:
    THelpAssistEditor(THelpAssist& assist, QObject* component, QWidget* owner = nullptr);

    // The path the context is for: the control's, or with cbTopContext its
    // form's (the path up to the first ".").
    QString Path() const;

    // With a context typed in: stores it for the path and writes the table
    // (a write error is shown to the user). Closes either way.
    void accept() override;

    QLabel* lblObjectPath;
    QLineEdit* edObjectPath;
    QLabel* lblContextId;
    QComboBox* edContextId;
    QCheckBox* cbTopContext;
    QPushButton* btnTestHelp;
    QPushButton* btnOk;
    QPushButton* btnCancel;

public Q_SLOTS:
    void cbTopContextClick();
    // Shows the typed context (as a topic for the form).
    void btnTestHelpClick();

private:
    void RefreshContext();

    THelpAssist& m_assist;
    QPointer<QObject> m_component;
    QString m_fullPath;
};

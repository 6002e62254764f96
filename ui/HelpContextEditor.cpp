/*
 * Fills the help context editor and stores what the author enters. The constructor fixes the
 * control's full path and builds the widgets; from then on Path() reads the path field, which is
 * the key for both lookup and storing. The check box switches that field between the control and
 * its form, and RefreshContext then shows the number that belongs to the new path. OK puts the
 * number into the assistant's shared table and saves it at once, while Test Help shows it without
 * storing anything.
 */
#include "ui/HelpContextEditor.h"

#include "foundation/FatalError.h"
#include "ui/HelpAssist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

THelpAssistEditor::THelpAssistEditor(THelpAssist& assist, QObject* component, QWidget* owner)
    : QDialog(owner), m_assist(assist), m_component(component), m_fullPath(GetComponentPath(component))
{
    setObjectName(QStringLiteral("HelpAssistEditor"));
    setWindowTitle(QStringLiteral("Help Assistant 3.0 - Help Context Editor"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    lblObjectPath = new QLabel(QStringLiteral("&Object Path:"));
    edObjectPath = new QLineEdit(m_fullPath);
    edObjectPath->setObjectName(QStringLiteral("edObjectPath"));
    edObjectPath->setReadOnly(true);
    edObjectPath->setMinimumWidth(320);
    lblObjectPath->setBuddy(edObjectPath);
    lblContextId = new QLabel(QStringLiteral("Help &Context ID"));
    edContextId = new QComboBox;
    edContextId->setObjectName(QStringLiteral("edContextId"));
    edContextId->setEditable(true);
    lblContextId->setBuddy(edContextId);
    cbTopContext = new QCheckBox(QStringLiteral("&Assign context to the Form"));
    cbTopContext->setObjectName(QStringLiteral("cbTopContext"));
    btnTestHelp = new QPushButton(QStringLiteral("&Test Help"));
    btnOk = new QPushButton(QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"));

    // The widgets were created without a parent. The grid is installed on the dialog, so adding
    // them makes them its children and they are deleted with it.
    auto* grid = new QGridLayout(this);
    grid->addWidget(lblObjectPath, 0, 0);
    grid->addWidget(edObjectPath, 0, 1, 1, 2);
    grid->addWidget(lblContextId, 1, 0);
    grid->addWidget(edContextId, 1, 1);
    grid->addWidget(btnTestHelp, 1, 2);
    grid->addWidget(cbTopContext, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, 3, 0, 1, 3);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(cbTopContext, &QCheckBox::clicked, this, &THelpAssistEditor::cbTopContextClick);
    connect(btnTestHelp, &QPushButton::clicked, this, &THelpAssistEditor::btnTestHelpClick);
    connect(btnOk, &QPushButton::clicked, this, &THelpAssistEditor::accept);
    connect(btnCancel, &QPushButton::clicked, this, &THelpAssistEditor::reject);
    // Must come last: it reads the path field and the check box and writes the combo box.
    RefreshContext();
}

QString THelpAssistEditor::Path() const
{
    return edObjectPath->text();
}

void THelpAssistEditor::cbTopContextClick()
{
    // With "MainForm.Panel1.OkBtn" the ticked box gives "MainForm"; clearing it restores the full
    // path. The field is set before the refresh because the lookup goes by Path().
    edObjectPath->setText(cbTopContext->isChecked() ? m_fullPath.section(u'.', 0, 0) : m_fullPath);
    RefreshContext();
}

void THelpAssistEditor::RefreshContext()
{
    int number = 0;
    // A table entry wins even when its number is 0; only a path without an entry falls back to the
    // property.
    if (!m_assist.ContextTable().LookupContext(Path(), number)) {
        // The property of the control, or of its form when the path is the form's.
        QObject* source = cbTopContext->isChecked() ? TopComponent(m_component) : m_component.data();
        // A missing property gives 0. So does a control destroyed while the dialog is open, since
        // the QPointer is then null.
        number = source ? source->property("helpContext").toInt() : 0;
    }
    edContextId->setEditText(QString::number(number));
}

void THelpAssistEditor::btnTestHelpClick()
{
    const int context = edContextId->currentText().trimmed().toInt();
    // The sign tells ShowHelpContext what is meant: 250 shows context 250, but with the box ticked
    // -250 shows topic 250. An empty field reads as 0, which shows the contents.
    ShowHelpContext(m_assist.HelpManager(), cbTopContext->isChecked() ? -context : context);
}

void THelpAssistEditor::accept()
{
    const QString text = edContextId->currentText().trimmed();
    // An empty field leaves the table as it is; it does not remove an existing entry.
    if (!text.isEmpty()) {
        m_assist.ContextTable().SetContext(Path(), text.toInt());
        try {
            m_assist.ContextTable().SaveContextTable();
        } catch (const std::exception& error) {
            // Caught here so that the dialog still closes. The new number stays in the table in
            // memory, and the next successful save writes it.
            ShowErrorBox(QString::fromStdString(error.what()));
        }
    }
    QDialog::accept();
}

/*
 * Lets the user name one server by typing it, taking it from a list or picking it in a directory
 * browser. The tree box, the typed name and the browser's selection work on the same state:
 * SetConnection binds the browser to a connection and moves the tree box to match. The name box
 * holds the result, whichever way it was filled.
 */
#include "taskexec/forms/ChooseServerDialog.h"

#include "shell/directory/NDSObjectwin.h"
#include "taskexec/TaskConnections.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int ServerImage = 8;

} // namespace

TChooseServerDialog::TChooseServerDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ChooseServerDialog"));
    setWindowTitle(QStringLiteral("Select server"));
    resize(510, 382);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select NDS Tree:"), this));
    cbxTrees = new QComboBox(this);
    layout->addWidget(cbxTrees);
    layout->addWidget(new QLabel(QStringLiteral("Enter server name:"), this));
    Connections = new QComboBox(this);
    Connections->setEditable(true);
    layout->addWidget(Connections);
    // The executor has no shell: the browser shows no pictures.
    ObjectsWin = new TNDSObjectwin(nullptr, this);
    ObjectsWin->SetMultiSelect(true);
    ObjectsWin->SetSelectContainers(true);
    ObjectsWin->SetClassFilter({QStringLiteral("NCP Server"), QStringLiteral("server")});
    ObjectsWin->SetExcludeObjects({QStringLiteral("[Public]"), QStringLiteral("[Root]")});
    ObjectsWin->SetShowStatusLine(true);
    layout->addWidget(ObjectsWin, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnOK = box->button(QDialogButtonBox::Ok);
    btnOK->setDefault(true);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    servers_ = WorkstationServers();
    for (const auto& server : servers_)
        Connections->addItem(server.first);
    // The first item added to an empty box becomes current, so the text is cleared to open without
    // a preset name.
    Connections->setCurrentText(QString());
    trees_ = WorkstationTrees();
    for (const auto& tree : trees_)
        cbxTrees->addItem(tree.first);
    // No current tree is the sign showEvent uses to pick the first one.
    cbxTrees->setCurrentIndex(-1);
    // This signal comes only from a user's choice, so the index set in SetConnection doesn't lead
    // back into ChooseTree.
    connect(cbxTrees, &QComboBox::activated, this, &TChooseServerDialog::ChooseTree);
    connect(Connections, &QComboBox::currentTextChanged, this, &TChooseServerDialog::NameChanged);
    ObjectsWin->OnChange = [this](TNDSObjectwin& browser) {
        const auto selected = browser.GetSelectedObjects();
        if (!selected.isEmpty())
            ObjectSelected(selected.first().first, selected.first().second);
    };
    btnOK->setEnabled(false);
}

void TChooseServerDialog::SetConnection(ConnRef ref)
{
    // Without this test, edits that match the same server again would rebind the browser each
    // time.
    if (ref == bound_)
        return;
    bound_ = ref;
    ObjectsWin->SetConnRef(ref);
    if (const int index = IndexOfName(trees_, GetConnTreeName(ref)); index >= 0)
        cbxTrees->setCurrentIndex(index);
}

void TChooseServerDialog::ChooseTree(int index)
{
    SetConnection(index >= 0 && index < trees_.size() ? trees_[index].second : 0);
}

void TChooseServerDialog::NameChanged(const QString& text)
{
    // Runs at each edit: with "FS1" in the list, typing "fs1" binds the browser at the third
    // letter. A name that matches no entry leaves the connection as it is but can still be
    // accepted.
    for (const auto& server : servers_)
        if (server.first.compare(text, Qt::CaseInsensitive) == 0)
            SetConnection(server.second);
    btnOK->setEnabled(!text.isEmpty());
}

void TChooseServerDialog::ObjectSelected(const QString& name, int image)
{
    if (image != ServerImage)
        return;
    Connections->setCurrentText(name);
    // Setting the text signals a change only when it differs; the direct call also covers a name
    // that was already there.
    NameChanged(name);
}

void TChooseServerDialog::showEvent(QShowEvent* event)
{
    ObjectsWin->setFocus();
    if (trees_.isEmpty()) {
        cbxTrees->setEnabled(false);
    } else if (cbxTrees->currentIndex() < 0) {
        cbxTrees->setCurrentIndex(0);
        // Setting the index doesn't emit activated, so the connection has to be bound by hand.
        ChooseTree(0);
    }
    btnOK->setEnabled(!Connections->currentText().isEmpty());
    QDialog::showEvent(event);
}

bool TChooseServerDialog::Execute()
{
    return exec() == QDialog::Accepted;
}

QString TChooseServerDialog::ServerName() const
{
    return Connections->currentText();
}

#include "taskexec/forms/ChooseServerDialog.h"

#include "console/shell/directory/NDSObjectwin.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ServerImage = 8;

QString FixedText(const char* text, std::size_t size)
{
    return QString::fromLatin1(text, qsizetype(qstrnlen(text, size)));
}

} // namespace

QList<std::pair<QString, ConnRef>> WorkstationTrees()
{
    QList<TConnListObj> list;
    GetConnectionList(list, false);
    QList<std::pair<QString, ConnRef>> trees;
    for (const TConnListObj& c : list) {
        QString tree = FixedText(c.info.treeName, sizeof c.info.treeName);
        while (tree.endsWith(QLatin1Char('_')))
            tree.chop(1);
        if (tree.isEmpty())
            continue;
        const bool known = std::any_of(trees.begin(), trees.end(), [&](const auto& t) {
            return t.first.compare(tree, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            trees.append({tree, c.info.connRef});
    }
    return trees;
}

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
    ObjectsWin = new TNDSObjectwin(this);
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

    QList<TConnListObj> list;
    GetConnectionList(list, false);
    for (const TConnListObj& c : list) {
        const QString name = FixedText(c.info.serverName, sizeof c.info.serverName);
        if (!name.isEmpty()) {
            servers_.append({name, c.info.connRef});
            Connections->addItem(name);
        }
    }
    Connections->setCurrentText(QString());
    trees_ = WorkstationTrees();
    for (const auto& tree : trees_)
        cbxTrees->addItem(tree.first);
    cbxTrees->setCurrentIndex(-1);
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
    if (ref == bound_)
        return;
    bound_ = ref;
    ObjectsWin->SetConnRef(ref);
    const QString tree = GetConnTreeName(ref);
    for (int i = 0; i < trees_.size(); ++i)
        if (trees_[i].first.compare(tree, Qt::CaseInsensitive) == 0)
            cbxTrees->setCurrentIndex(i);
}

void TChooseServerDialog::ChooseTree(int index)
{
    SetConnection(index >= 0 && index < trees_.size() ? trees_[index].second : 0);
}

void TChooseServerDialog::NameChanged(const QString& text)
{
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
    NameChanged(name);
}

void TChooseServerDialog::showEvent(QShowEvent* event)
{
    ObjectsWin->setFocus();
    if (trees_.isEmpty()) {
        cbxTrees->setEnabled(false);
    } else if (cbxTrees->currentIndex() < 0) {
        cbxTrees->setCurrentIndex(0);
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

/*
 * Lets the user choose which connections a clear task will act on: those with nobody logged in,
 * those of one user, or those of one network address. The checked radio button is the single
 * source of the mode; validation, saving and the enabling of the two edit boxes are worked out
 * from it again at each change. LoadFrom puts a task into the controls and SaveTo writes them
 * back. The address list costs a scan of the servers, so it is read when its box first drops down,
 * through a replaceable function.
 */
#include "tasks/forms/ClearConnFrame.h"

#include "netware/Connections.h"
#include "netware/ServerConnections.h"
#include "tasks/TaskClearConn.h"
#include "tasks/forms/DirectoryPickers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Every connection line of every server the workstation is authenticated
// to, with the addresses shown.
QStringList ScanAllConnectionLines()
{
    nwswitches::listUnauthenticatedConnections = true;
    nwswitches::listConnectionsWithoutUser = true;
    nwswitches::longNames = true;
    nwswitches::showNetworkAddresses = true;
    QStringList out;
    QList<TConnListObj> connections;
    GetConnectionList(connections, true);
    for (const TConnListObj& c : connections) {
        ConnHandleScope conn(c.info.connRef);
        // A server whose connection can't be opened is passed over, so the lines of the others
        // still come back.
        if (!conn.isOpen())
            continue;
        TaggedStringList lines;
        ScanActiveConnections(conn.handle(), lines);
        for (const TaggedString& line : lines)
            out << line.text;
    }
    return out;
}

// A combo box that says when its list is about to drop down.
class DropDownCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Runs before the base class opens the list, so items added here show in that same drop-down.
    // May be left unset.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

} // namespace

TfrmClearConn::TfrmClearConn(QWidget* parent)
    : TTaskOptionsForm(tr("Select connections to clear. You can add users or workstations if it is not on the list. "
                          "When ready click next."),
                       parent),
      PickUserName([this](QWidget* parent) { return PickDirectoryUser(parent, Shell(), tr("Select User")); }),
      ReadConnectionLines(ScanAllConnectionLines)
{
    auto* group = new QGroupBox(tr(" Clear all connections by "), this);
    notLoggedIn_ = new QRadioButton(tr("NOT LOGGED IN"), group);
    user_ = new QRadioButton(tr("User"), group);
    address_ = new QRadioButton(tr("Network address"), group);
    userBox_ = new QComboBox(group);
    userBox_->setEditable(true);
    auto* addressBox = new DropDownCombo(group);
    addressBox->beforePopup = [this] { FillAddresses(); };
    addressBox_ = addressBox;
    addressBox_->setEditable(true);
    auto* pick = new QToolButton(group);
    pick->setText(QStringLiteral("..."));
    notLoggedIn_->setChecked(true);
    auto* grid = new QGridLayout(group);
    grid->addWidget(notLoggedIn_, 0, 0);
    grid->addWidget(user_, 1, 0);
    grid->addWidget(userBox_, 1, 1);
    grid->addWidget(pick, 1, 2);
    grid->addWidget(address_, 2, 0);
    grid->addWidget(addressBox_, 2, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch(1);

    // Moving from one radio button to another fires toggled twice, once for each button. That does
    // no harm, as both calls read the current state afresh.
    for (QRadioButton* button : {notLoggedIn_, user_, address_})
        connect(button, &QRadioButton::toggled, this, [this] {
            UpdateEdits();
            CheckValid();
        });
    connect(userBox_, &QComboBox::editTextChanged, this, &TfrmClearConn::CheckValid);
    connect(addressBox_, &QComboBox::editTextChanged, this, &TfrmClearConn::CheckValid);
    connect(pick, &QToolButton::clicked, this, &TfrmClearConn::PickUser);
    UpdateEdits();
}

void TfrmClearConn::UpdateEdits()
{
    // The colours come from the application palette, not from the box: a disabled box has had its
    // own Base colour overwritten and couldn't give the normal one back.
    const QPalette palette = QGuiApplication::palette();
    auto paint = [&](QComboBox* box, bool on) {
        box->setEnabled(on);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, palette.color(on ? QPalette::Base : QPalette::Button));
        box->setPalette(p);
    };
    paint(userBox_, user_->isChecked());
    paint(addressBox_, address_->isChecked());
}

bool TfrmClearConn::IsValid() const
{
    if (user_->isChecked())
        return !userBox_->currentText().isEmpty();
    if (address_->isChecked())
        return !addressBox_->currentText().isEmpty();
    return true;
}

void TfrmClearConn::PickUser()
{
    if (!PickUserName)
        return;
    const QString name = PickUserName(this);
    if (!name.isEmpty())
        userBox_->setEditText(name);
}

QStringList TfrmClearConn::AddressesOfLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        // The last "- " is searched for, so one inside a user name doesn't cut the line too early:
        // "7 AB- C - 01A2:0001" gives "01A2:0001". A line without "- " is taken whole.
        const qsizetype at = line.lastIndexOf(QLatin1String("- "));
        const QString address = (at < 0 ? line : line.mid(at + 2)).trimmed();
        if (!address.isEmpty() && address != QLatin1String("No address available") && !out.contains(address))
            out << address;
    }
    out.sort();
    return out;
}

void TfrmClearConn::FillAddresses()
{
    if (addressesRead_ || !ReadConnectionLines)
        return;
    // Set before the scan, so an empty result isn't read again at the next drop-down.
    addressesRead_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Adding items to an empty combo box selects the first one and overwrites the edit text, so
    // what the user typed is kept and put back.
    const QString text = addressBox_->currentText();
    addressBox_->addItems(AddressesOfLines(ReadConnectionLines()));
    addressBox_->setEditText(text);
    QGuiApplication::restoreOverrideCursor();
}

void TfrmClearConn::LoadFrom(const TTaskClearConn& task)
{
    // An empty pattern list gives an empty text here, not an error.
    const QString text = task.Patterns.value(0);
    switch (task.Mode) {
    case TClearMode::ByUser:
        user_->setChecked(true);
        userBox_->setEditText(text);
        break;
    case TClearMode::ByAddress:
        address_->setChecked(true);
        addressBox_->setEditText(text);
        break;
    case TClearMode::NotLoggedIn:
        notLoggedIn_->setChecked(true);
        break;
    }
    // Needed because setting a control to the state it already has sends no signal.
    CheckValid();
}

void TfrmClearConn::SaveTo(TTaskClearConn& task) const
{
    // Cleared first, so the mode without a text leaves no pattern from an earlier choice.
    task.Patterns.clear();
    if (user_->isChecked()) {
        task.Mode = TClearMode::ByUser;
        task.Patterns << userBox_->currentText();
    } else if (address_->isChecked()) {
        task.Mode = TClearMode::ByAddress;
        task.Patterns << addressBox_->currentText();
    } else {
        task.Mode = TClearMode::NotLoggedIn;
    }
}

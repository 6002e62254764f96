/*
 * Common base for the Linux list pages: it follows the shell's current monitor, builds the side
 * panel and keeps the page's settings. FollowCurrentServer compares the current monitor and link
 * with the bound pair and, on a difference, takes the derived page through unbinding, binding,
 * asking the user name and filtering. Settings are restored at most once, and saved only after
 * that restore was tried.
 */
#include "console/pages/linux/LinuxListPage.h"

#include "console/widgets/RadioGroup.h"
#include "foundation/KlMonitor.h"
#include "foundation/MonitorConnection.h"
#include "foundation/RemoteClient.h"
#include "ui/ComponentState.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>

TLinuxListPage::TLinuxListPage(QWidget* owner, std::shared_ptr<IKLShell> shell,
                               std::shared_ptr<IKLConnection> connection, const QString& stateSection)
    : TBasePage(owner, std::move(shell), std::move(connection))
{
    MonitorLink = [] { return std::shared_ptr<IRemoteClient>(MonitorClient()); };
    CurrentMonitor = [this]() -> std::shared_ptr<IKlMonitor> {
        // Shell() is used because the shell parameter was moved into the base class and is empty
        // by now.
        IKLShellExt* ext = Shell() ? ShellExt(Shell().get()) : nullptr;
        return ext ? ext->GetMonitor() : nullptr;
    };
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ShowInfo = [this](const QString& message) { QMessageBox::information(this, windowTitle(), message); };
    ShowError = [this](const QString& message) { QMessageBox::critical(this, windowTitle(), message); };

    state_ = new TxOvcComponentState(this);
    state_->SetSection(stateSection);
    const QString key = Shell() ? Shell()->GetRegistryKey() : QString();
    state_->SetStorage(platform::RegRoot::CurrentUser,
                       key.isEmpty() ? QStringLiteral("Software\\Tovik\\Kalmora\\7.0") : key);
}

TLinuxListPage::~TLinuxListPage() = default;

bool TLinuxListPage::FollowCurrentServer()
{
    const std::shared_ptr<IKlMonitor> monitor = CurrentMonitor ? CurrentMonitor() : nullptr;
    const std::shared_ptr<IRemoteClient> link = monitor && MonitorLink ? MonitorLink() : nullptr;
    // The id counts only together with a link; if either monitor or link is absent, it is -1 and
    // the page ends up unbound.
    const qint32 id = monitor && link ? monitor->GetId() : -1;
    // Both parts are compared, so the same id over a new link, say 3 on a replaced connection,
    // still binds the lists again.
    if (id == boundId_ && link == boundLink_)
        return false;
    UnbindLists();
    boundId_ = -1;
    boundLink_.reset();
    userName_.clear();
    // Losing the server is a change too: the lists are already unbound, and the caller gets true.
    if (id < 0)
        return true;
    boundId_ = id;
    boundLink_ = link;
    // The order matters: TLinuxListLink answers GetUserName and takes a filter only once its list
    // is open, and a filter on the user's own rows needs the name first.
    BindLists(link, id);
    userName_ = AskUserName();
    ApplyFilters();
    return true;
}

TRadioGroup* TLinuxListPage::BuildPanels(const QString& headerText, const QStringList& groupChoices)
{
    auto* header = new QLabel(headerText, this);
    header->setObjectName(QStringLiteral("PageHeader"));
    header->hide();
    header_ = header;
    navPanel_ = new QWidget(this);
    SetPageControls(navPanel_, header_);
    navPanel_->setObjectName(QStringLiteral("navPanel"));
    navPanel_->hide();
    // AddChoices puts its groups into this panel and layout, so BuildPanels has to run before any
    // other AddChoices call.
    navLayout_ = new QVBoxLayout(navPanel_);
    return AddChoices(QStringLiteral(" Group By "), groupChoices, QStringLiteral("rgGroupBy"));
}

TRadioGroup* TLinuxListPage::AddChoices(const QString& title, const QStringList& choices, const QString& objectName)
{
    auto* group = new TRadioGroup(title, choices, navPanel_);
    group->setObjectName(objectName);
    // A group whose layout is not a box layout keeps its own arrangement.
    if (auto* layout = qobject_cast<QBoxLayout*>(group->layout()))
        layout->setDirection(QBoxLayout::TopToBottom);
    navLayout_->addWidget(group);
    return group;
}

void TLinuxListPage::UpdateOwnedCaption(QCheckBox* box) const
{
    // The caption is a snapshot: "root" gives "Owned by root", and it must be set again after
    // FollowCurrentServer changes the name.
    box->setText(QStringLiteral("Owned by %1").arg(userName_));
}

void TLinuxListPage::RestoreSettingsOnce()
{
    if (restored_)
        return;
    // Set before the attempt, so a failed read is not repeated and SaveSettings may still write.
    restored_ = true;
    try {
        state_->RestoreState();
    } catch (const std::exception&) {
        // Unreadable settings leave the defaults.
    }
}

void TLinuxListPage::SaveSettings()
{
    if (!restored_)
        return; // never shown: nothing of the user's to keep
    // A failed save is dropped silently, and the caller carries on.
    try {
        state_->SaveState();
    } catch (const std::exception&) {
    }
}

#pragma once
// What the two Linux/OES pages share: they follow the current server's
// lists in the monitor ("Process.<id>", "OpenedFiles.<id>" with the
// server's id there), the connecting account's name for "Owned by", the
// questions and messages they show, and their saved settings.
//
// The pages never talk SSH: the monitor reads the server and the pages
// mirror its lists. Whenever the current server's id (or the monitor
// link) differs from the one the lists were bound for, the page lets the
// old lists go (outstanding requests too), empties its rows and binds the
// new server's lists, so no call ever reaches the previous server's lists.
#include "shell/BasePage.h"
#include "shell/PageDescriptors.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IKlMonitor;
class IRemoteClient;
class QCheckBox;
class QVBoxLayout;
class TRadioGroup;
class TxOvcComponentState;

class TLinuxListPage : public TBasePage {
    Q_OBJECT
public:
    TLinuxListPage(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection,
                   const QString& stateSection);
    ~TLinuxListPage() override;

    // Kind 0: the navigation panel; 1: the header strip.
    // Their print does nothing: nothing to offer.
    bool CanPrint() override { return false; }
    void Print(QObject*) override {}

    // The monitor link the lists are opened on (the console's monitor
    // client unless set) and the current server's monitor object (the
    // main window's unless set).
    std::function<std::shared_ptr<IRemoteClient>()> MonitorLink;
    std::function<std::shared_ptr<IKlMonitor>()> CurrentMonitor;
    // Questions and messages (message boxes unless set; tests answer them).
    std::function<bool(const QString& question)> Confirm;
    std::function<void(const QString& message)> ShowInfo;
    std::function<void(const QString& message)> ShowError;

    // The server id the lists are bound for; -1 for none.
    qint32 BoundId() const { return boundId_; }
    // The connecting account's name as the lists gave it.
    const QString& UserName() const { return userName_; }
    // Binds the current server's lists when they are not the bound ones;
    // true when it bound anew.
    bool FollowCurrentServer();
    // Writes the settings now (also done when the page goes).
    void SaveSettings();

protected:
    // Opens the page's lists for the server on the link.
    virtual void BindLists(const std::shared_ptr<IRemoteClient>& link, qint32 serverId) = 0;
    // Lets them go and empties the page.
    virtual void UnbindLists() = 0;
    // The account's name from one of the bound lists.
    virtual QString AskUserName() = 0;
    // After a binding: the filters are set again for the new lists.
    virtual void ApplyFilters() = 0;

    // The header strip and the navigation panel, which starts with the
    // " Group By " choices; the page adds its further controls to
    // NavLayout().
    TRadioGroup* BuildPanels(const QString& headerText, const QStringList& groupChoices);
    QVBoxLayout* NavLayout() const { return navLayout_; }
    QWidget* NavPanel() const { return navPanel_; }
    // A titled group of choices for the panel, listed one below the other
    // (the panel is narrow).
    TRadioGroup* AddChoices(const QString& title, const QStringList& choices, const QString& objectName);
    // "Owned by <name>" on the box, with the name last asked.
    void UpdateOwnedCaption(QCheckBox* box) const;
    // The saved settings are restored once, at the first showing.
    void RestoreSettingsOnce();
    TxOvcComponentState* State() const { return state_; }
    void SetUserName(const QString& name) { userName_ = name; }

private:
    TxOvcComponentState* state_;
    QWidget* navPanel_ = nullptr;
    QWidget* header_ = nullptr;
    QVBoxLayout* navLayout_ = nullptr;
    std::shared_ptr<IRemoteClient> boundLink_;
    qint32 boundId_ = -1;
    QString userName_;
    bool restored_ = false;
};

// Registers a Linux page class under its number, caption and place in the
// navigator.
template <class Page>
void RegisterLinuxPage(TPageDescriptors& pages, std::uint8_t pageNo, const QString& caption, TPageNavigation navigation)
{
    TPageDescriptor d;
    d.pageNo = pageNo;
    d.caption = caption;
    d.serverKinds = ServerKinds(ServerKind::Linux);
    d.navigation = std::move(navigation);
    d.factory = [](QWidget* owner, std::shared_ptr<IKLConnection> connection, std::shared_ptr<IKLShell> shell) {
        return new Page(owner, std::move(shell), std::move(connection));
    };
    pages.Register(std::move(d));
}

/*
 * Shows the current server's open files in one grid that can be grouped by process or user. The
 * monitor's list fills data_ through list_, text_ turns the raw values into texts, and grid_ shows
 * them. The "Show" choice and the "Owned by me" box are joined into a single filter, which is set
 * on the list before a reload. Showing the page binds the list, opens the data set and restores
 * the settings before the rows are loaded.
 */
#include "console/pages/linux/OESOpenFilesPage.h"

#include "console/pages/linux/LinuxListLink.h"
#include "console/pages/linux/LinuxTextModel.h"
#include "console/pages/linux/LinuxTexts.h"
#include "shell/PageNumbers.h"
#include "console/widgets/RadioGroup.h"
#include "foundation/ObjDataSet.h"
#include "foundation/RemoteDataList.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"
#include "ui/GridView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QVBoxLayout>

QString ProcessCaptionText(const QString& processName, qint64 processId)
{
    // The cut at 20 characters takes from the end, so a long name loses its PID first: "httpd"
    // with 1234 gives the 17 characters "httpd (PID: 1234)" and stays whole.
    return QStringLiteral("%1 (PID: %2)").arg(processName).arg(processId).left(20);
}

TOESOpenFilesPage::TOESOpenFilesPage(QWidget* owner, std::shared_ptr<IKLShell> shell,
                                     std::shared_ptr<IKLConnection> connection)
    : TLinuxListPage(owner, std::move(shell), std::move(connection), QStringLiteral("OESOpenedFiles"))
{
    setObjectName(QStringLiteral("OESOpenFilesPage"));
    setWindowTitle(QStringLiteral("Opened Files"));
    data_ = new TObjDataSet(this);
    // The order must match enum Column, because the formats, alignments and grouping address the
    // columns by those numbers.
    const std::pair<const char*, const char*> fields[] = {
        {"ProcessID", "PID"},   {"ProcessName", "Process Name"}, {"ProcessText", "Process"},
        {"FileName", "File Name"}, {"FileType", "Type"},         {"Protocol", "Protocol"},
        {"ConnectionState", "ConnectionState"}, {"FileSize", "Size"}, {"User", "User Name"},
        {"FileDescriptor", "File Descriptor"}, {"FileID", "FileID"}};
    for (const auto& [name, caption] : fields) {
        TObjField field;
        field.name = QLatin1String(name);
        field.caption = QLatin1String(caption);
        // ProcessText is not delivered by the monitor; it is worked out from the row's name and
        // PID by the callback below.
        field.kind = field.name == QLatin1String("ProcessText") ? FieldKind::Calculated : FieldKind::Data;
        data_->AddField(field);
    }
    data_->SetOnGetCalculatedFieldValue([](const TObjField&, QObject* object) -> QVariant {
        const auto* row = dynamic_cast<const TDataListRowImpl*>(object);
        if (!row)
            return {};
        return ProcessCaptionText(row->GetValueByName(QStringLiteral("ProcessName")).ToString(),
                                  row->GetValueByName(QStringLiteral("ProcessID")).ToInt());
    });
    list_ = std::make_unique<TLinuxListLink>(*data_);

    groupBy_ = BuildPanels(QStringLiteral(" Opened Files List"),
                           {QStringLiteral("None"), QStringLiteral("Process"), QStringLiteral("User Name")});
    show_ = AddChoices(QStringLiteral(" Show "),
                       {QStringLiteral("All Files"), QStringLiteral("Regular Files"),
                        QStringLiteral("Memory-Mapped Files"), QStringLiteral("IP Sockets")},
                       QStringLiteral("rgShow"));
    // Set before the signals are connected, so ShowChanged does not run while grid_ is still
    // missing.
    show_->SetItemIndex(0);
    owned_ = new QCheckBox(QStringLiteral("Owned by me"), NavPanel());
    owned_->setObjectName(QStringLiteral("cbHideNonUserFiles"));
    NavLayout()->addWidget(owned_);
    NavLayout()->addStretch();
    // The part before each dot is a control's object name, so renaming a control loses its saved
    // setting.
    State()->SetStoredProperties({QStringLiteral("rgGroupBy.ItemIndex"), QStringLiteral("rgShow.ItemIndex"),
                                  QStringLiteral("cbHideNonUserFiles.Checked")});

    text_ = new TLinuxTextModel(data_, this);
    text_->SetFormat(cSize, [](const QVariant& v) {
        // A negative size means there is none to show, so the cell stays blank. Other sizes are in
        // bytes: 2048 reads "2.0 K".
        return v.toLongLong() < 0 ? QString() : FormatSizeText(1048576, 1024, v.toLongLong());
    });
    text_->SetFormat(cDescriptor, [](const QVariant& v) { return FileDescriptorText(v.toLongLong()); });
    text_->SetFormat(cProtocol, [](const QVariant& v) { return ProtocolText(v.toLongLong()); });
    text_->SetFormat(cConnState, [](const QVariant& v) { return ConnectionStateText(v.toLongLong()); });
    // Negative descriptors are shown as names and read from the left; real numbers line up on the
    // right.
    text_->SetAlignment(cDescriptor, [](const QVariant& v) {
        return v.toLongLong() < 0 ? Qt::Alignment(Qt::AlignLeft) : Qt::Alignment(Qt::AlignRight);
    });
    text_->SetAlignment(cSize, Qt::AlignRight);
    text_->SetAlignment(cPid, Qt::AlignRight);
    grid_ = new TGridView(this);
    grid_->setObjectName(QStringLiteral("OESOpenedFilesGrid"));
    grid_->SetSourceModel(text_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->SetFooterVisible(false);
    // The joined caption serves as the group heading; as a column it would repeat the name and
    // PID.
    grid_->SetColumnVisible(cProcess, false);
    grid_->SetColumnVisible(cFileId, false);
    // The file's id stays out of the column choice as well, so the user can't bring it up.
    grid_->SetColumnChoosable(cFileId, false);
    // Groups show open.
    connect(grid_->GroupModel(), &QAbstractItemModel::layoutChanged, grid_, &QTreeView::expandAll);
    connect(grid_->GroupModel(), &QAbstractItemModel::modelReset, grid_, &QTreeView::expandAll);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);

    connect(groupBy_, &TRadioGroup::itemIndexChanged, this, &TOESOpenFilesPage::GroupChanged);
    connect(show_, &TRadioGroup::itemIndexChanged, this, [this] { ShowChanged(); });
    connect(owned_, &QCheckBox::toggled, this, [this] { ShowChanged(); });
    groupBy_->SetItemIndex(gUser);
    // Called directly too, so the grouping and its hidden columns are in place even if setting the
    // index gave no signal.
    GroupChanged(gUser);
}

TOESOpenFilesPage::~TOESOpenFilesPage()
{
    // The grid lets go of the rows before the list is unbound, so it does not follow their
    // removal. The settings are saved while the controls still exist.
    grid_->SetSourceModel(nullptr);
    list_->Unbind();
    SaveSettings();
}

void TOESOpenFilesPage::ApplyStyles() {}

void TOESOpenFilesPage::BindLists(const std::shared_ptr<IRemoteClient>& link, qint32 serverId)
{
    list_->Bind(link, QStringLiteral("OpenedFiles.%1").arg(serverId));
}

void TOESOpenFilesPage::UnbindLists() { list_->Unbind(); }

QString TOESOpenFilesPage::AskUserName()
{
    // The name is kept for the owner filter as well as for the caption, so it has to be asked
    // before ApplyFilters builds the filter.
    const QString name = list_->GetUserName();
    SetUserName(name);
    UpdateOwnedCaption(owned_);
    return name;
}

void TOESOpenFilesPage::ApplyFilters() { ShowChanged(); }

void TOESOpenFilesPage::ReloadData()
{
    // Binding comes first, so that after a change of server the reload goes to the new list.
    FollowCurrentServer();
    list_->Reload();
}

void TOESOpenFilesPage::Refresh(bool) { ReloadData(); }

void TOESOpenFilesPage::showEvent(QShowEvent* event)
{
    TLinuxListPage::showEvent(event);
    FollowCurrentServer();
    data_->Open();
    // Restoring may change the controls, whose signals run GroupChanged and ShowChanged. It
    // therefore comes after the binding and the opening, when a filter can take effect.
    RestoreSettingsOnce();
    data_->RefreshData();
    Refresh(false);
}

void TOESOpenFilesPage::hideEvent(QHideEvent* event) { TLinuxListPage::hideEvent(event); }

void TOESOpenFilesPage::GroupChanged(int index)
{
    // Columns whose values already stand in the group heading are hidden; the process heading
    // carries both name and PID.
    grid_->SetColumnVisible(cPid, index != gProcess);
    grid_->SetColumnVisible(cProcessName, index != gProcess);
    grid_->SetColumnVisible(cUser, index != gUser);
    if (index == gProcess)
        grid_->SetGroupColumns({cProcess});
    else if (index == gUser)
        grid_->SetGroupColumns({cUser});
    else
        grid_->SetGroupColumns({});
}

void TOESOpenFilesPage::ShowChanged()
{
    // An index of -1, with no choice selected, counts as the first choice.
    const auto show = TOpenFilesShow(qBound(0, show_->ItemIndex(), 3));
    grid_->SetColumnVisible(cSize, show != TOpenFilesShow::IpSockets);
    grid_->SetColumnVisible(cType, show != TOpenFilesShow::Regular && show != TOpenFilesShow::MemoryMapped);
    grid_->SetColumnVisible(cDescriptor, show != TOpenFilesShow::MemoryMapped);
    grid_->SetColumnVisible(cConnState, show == TOpenFilesShow::IpSockets);
    grid_->SetColumnVisible(cProtocol, show == TOpenFilesShow::IpSockets);
    QString filter;
    // Fails when the account's name can't be put into a filter. The box is then cleared, and the
    // filter is built again without the owner so that the chosen kind still applies.
    if (!OpenFilesFilter(show, owned_->isChecked(), UserName(), filter)) {
        {
            // Without the blocker, clearing the box would call this method again from within
            // itself.
            const QSignalBlocker quiet(owned_);
            owned_->setChecked(false);
        }
        ShowError(UnquotableUserText(UserName()));
        OpenFilesFilter(show, false, UserName(), filter);
    }
    // The columns are already set; the filter waits until a list is bound, when ApplyFilters comes
    // back here.
    if (!list_->Bound())
        return;
    const BusyCursor busy;
    list_->SetFilter(filter);
    Refresh(false);
}

void RegisterOESOpenFilesPage(TPageDescriptors& pages)
{
    TPageNavigation navigation;
    navigation.position = 2;
    navigation.groupName = QStringLiteral("dxNavBarGroupOESOpened");
    navigation.actionName = QStringLiteral("actOESOpened");
    navigation.actionCaption = QStringLiteral("Opened");
    navigation.shortcut = QKeySequence(Qt::CTRL | Qt::Key_3);
    RegisterLinuxPage<TOESOpenFilesPage>(pages, pageno::LinuxOpenFiles, QStringLiteral("Opened..."), std::move(navigation));
}

/*
 * Lets the user pick object, counters and instances from an ICounterSource and passes the
 * resulting paths to an ICounterContainer. SelectSource and Prepare both load through FillObjects,
 * which goes on to FillCountersAndInstances. Changes in the widgets end in UpdateActions, which
 * derives the button states from CanAdd and the source. AddCounters gathers the widgets into a
 * TCounterChoice and lets BuildCounterPaths make the paths. The options have to be set before
 * Prepare, because it reads them, and the dialog keeps plain pointers to the source and the
 * receiver, so both must outlive its use of them.
 */
#include "shell/addcounters/AddCountersDlg.h"

#include "counters/CounterPath.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "ui/BusyCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QButtonGroup>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace {

void ShowError(const std::exception& e)
{
    ShowMessageBox(ExceptionMessage(e), QStringLiteral("Error"), MessageBoxKind::Error);
}

// Ignores case and returns -1 for a miss, which callers test before falling back to another entry.
int FindText(const QStringList& list, const QString& text)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Selects the first item when the text is empty or unknown, so a filled list does not end up
// without a selection. An empty list is left alone.
void SelectListItem(QListWidget* list, const QString& text)
{
    QListWidgetItem* target = nullptr;
    for (int i = 0; i < list->count() && !target; ++i)
        if (!text.isEmpty() && list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            target = list->item(i);
    if (!target && list->count() > 0)
        target = list->item(0);
    list->clearSelection();
    if (target) {
        // Being current and being selected are separate states in Qt: the help text follows the
        // current item, while CanAdd and Choice look at the selection. Both are therefore set.
        list->setCurrentItem(target);
        target->setSelected(true);
    }
}

} // namespace

TAddCountersDlg::TAddCountersDlg(QWidget* parent)
    : QDialog(parent)
{
    // Cancelling the input box gives an empty string, which AddInstance takes as "no new
    // instance".
    askInstanceName = [](QWidget* owner) {
        return QInputDialog::getText(owner, QStringLiteral("Enter counter instance name"), QStringLiteral("Instance:"));
    };
    // This has to run first, since the two calls after it use the widgets it creates.
    BuildLayout();
    SetMultiSelect(false);
    UpdateActions();
}

TAddCountersDlg::~TAddCountersDlg() = default;

void TAddCountersDlg::BuildLayout()
{
    setObjectName(QStringLiteral("AddCountersDlg"));
    setWindowTitle(QStringLiteral("Add counters"));
    resize(548, 461);
    setMinimumSize(500, 420);

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    outer->addLayout(buttons);

    addBtn_ = new QPushButton(QStringLiteral("Add"), this);
    addBtn_->setObjectName(QStringLiteral("AddBtn"));
    addBtn_->setDefault(true);
    closeBtn_ = new QPushButton(QStringLiteral("Close"), this);
    closeBtn_->setObjectName(QStringLiteral("CancelBtn"));
    helpBtn_ = new QPushButton(QStringLiteral("Help"), this);
    helpBtn_->setObjectName(QStringLiteral("HelpBtn"));
    helpBtn_->setEnabled(false);
    buttons->addWidget(addBtn_);
    buttons->addWidget(closeBtn_);
    buttons->addWidget(helpBtn_);
    buttons->addStretch();
    connect(addBtn_, &QPushButton::clicked, this, &TAddCountersDlg::AddCounters);
    connect(closeBtn_, &QPushButton::clicked, this, &QDialog::reject);

    sourcePanel_ = new QWidget(this);
    sourcePanel_->setObjectName(QStringLiteral("SourcePanel"));
    auto* sourceRow = new QHBoxLayout(sourcePanel_);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    lbSource_ = new QLabel(QStringLiteral("Source:"), sourcePanel_);
    sourceBox_ = new QComboBox(sourcePanel_);
    sourceBox_->setObjectName(QStringLiteral("SourceBox"));
    sourceRow->addWidget(lbSource_);
    sourceRow->addWidget(sourceBox_, 1);
    left->addWidget(sourcePanel_);
    // The activated signal comes from the user's action, not from setCurrentIndex, so FillSources
    // can set the box without starting another switch.
    connect(sourceBox_, &QComboBox::activated, this, [this](int index) {
        // A pick counts only when it names another source.
        const QString name = sourceBox_->itemText(index);
        if (name != sourceName_)
            SelectSource(name);
    });

    auto* main = new QGridLayout;
    left->addLayout(main, 1);
    main->addWidget(new QLabel(QStringLiteral("Performance object:"), this), 0, 0, 1, 2);
    objectsBox_ = new QComboBox(this);
    objectsBox_->setObjectName(QStringLiteral("ObjectsBox"));
    main->addWidget(objectsBox_, 1, 0, 1, 2);
    // This signal also fires for changes made by code, which is why FillObjects blocks it while
    // refilling the box.
    connect(objectsBox_, &QComboBox::currentIndexChanged, this, [this] { ObjectChanged(); });

    rbAllCounters_ = new QRadioButton(QStringLiteral("All cou&nters"), this);
    rbAllCounters_->setObjectName(QStringLiteral("rbAllCounters"));
    rbSelectCounters_ = new QRadioButton(QStringLiteral("Select &counters from list"), this);
    rbSelectCounters_->setObjectName(QStringLiteral("rbSelectCounters"));
    rbSelectCounters_->setChecked(true);
    // All four radio buttons have the same parent, where Qt would let only one of them be checked.
    // Two groups keep the counter choice and the instance choice independent.
    auto* counterGroup = new QButtonGroup(this);
    counterGroup->addButton(rbAllCounters_);
    counterGroup->addButton(rbSelectCounters_);
    rbAllInstances_ = new QRadioButton(QStringLiteral("&All instances"), this);
    rbAllInstances_->setObjectName(QStringLiteral("rbAllInstances"));
    rbSelectInstances_ = new QRadioButton(QStringLiteral("Select &instances from list"), this);
    rbSelectInstances_->setObjectName(QStringLiteral("rbSelectInstances"));
    rbSelectInstances_->setChecked(true);
    auto* instanceGroup = new QButtonGroup(this);
    instanceGroup->addButton(rbAllInstances_);
    instanceGroup->addButton(rbSelectInstances_);
    main->addWidget(rbAllCounters_, 2, 0);
    main->addWidget(rbAllInstances_, 2, 1);
    main->addWidget(rbSelectCounters_, 3, 0);
    main->addWidget(rbSelectInstances_, 3, 1);

    counterList_ = new QListWidget(this);
    counterList_->setObjectName(QStringLiteral("CounterList"));
    // Sorting decides which item is "first" for SelectListItem and in which order Choice collects
    // the counters, whatever order the source delivers.
    counterList_->setSortingEnabled(true);
    main->addWidget(counterList_, 4, 0);
    instanceList_ = new QListWidget(this);
    instanceList_->setObjectName(QStringLiteral("InstanceList"));
    instanceList_->setSortingEnabled(true);
    instanceList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    instanceList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    instAdd_ = new QAction(QStringLiteral("Add Instance"), instanceList_);
    instDel_ = new QAction(QStringLiteral("Delete"), instanceList_);
    instDel_->setToolTip(QStringLiteral("Delete instance"));
    instanceList_->addAction(instAdd_);
    instanceList_->addAction(instDel_);
    connect(instAdd_, &QAction::triggered, this, &TAddCountersDlg::AddInstance);
    connect(instDel_, &QAction::triggered, this, &TAddCountersDlg::DeleteInstances);
    main->addWidget(instanceList_, 4, 1);
    instanceContainer_ = new QWidget(this);
    instanceContainer_->setObjectName(QStringLiteral("InstanceCBContainer"));
    instanceContainerLayout_ = new QVBoxLayout(instanceContainer_);
    instanceContainerLayout_->setContentsMargins(0, 0, 0, 0);
    instanceContainerLayout_->setSpacing(12);
    // The stretch stays last; FillCountersAndInstances inserts its boxes in front of it.
    instanceContainerLayout_->addStretch();
    instanceContainer_->hide();
    // Shares the grid cell of the instance list. FillCountersAndInstances shows one of the two and
    // hides the other, depending on the number of levels.
    main->addWidget(instanceContainer_, 4, 1);

    desc_ = new QPlainTextEdit(this);
    desc_->setObjectName(QStringLiteral("Desc"));
    desc_->setReadOnly(true);
    desc_->setMaximumHeight(80);
    main->addWidget(desc_, 5, 0, 1, 2);
    cbPerSec_ = new QCheckBox(QStringLiteral("Measure per second"), this);
    cbPerSec_->setObjectName(QStringLiteral("cbPerSec"));
    cbPerSec_->hide();
    main->addWidget(cbPerSec_, 6, 0, 1, 2);

    // With "All counters" on, Choice ignores the selection, so the selection and the help for a
    // single counter are removed. The current item stays, and the per-second box still follows it.
    connect(rbAllCounters_, &QRadioButton::toggled, this, [this](bool on) {
        counterList_->setEnabled(!on);
        if (on) {
            desc_->clear();
            counterList_->clearSelection();
        }
        UpdateActions();
    });
    connect(rbAllInstances_, &QRadioButton::toggled, this, [this](bool on) {
        instanceList_->setEnabled(!on);
        if (on)
            instanceList_->clearSelection();
        UpdateActions();
    });
    connect(counterList_, &QListWidget::itemSelectionChanged, this, &TAddCountersDlg::UpdateActions);
    // Help belongs to the current item, not to the selection, so it is refreshed here and not in
    // the selection handler.
    connect(counterList_, &QListWidget::currentItemChanged, this, [this] {
        ShowCounterHelp();
        UpdateActions();
    });
    connect(instanceList_, &QListWidget::itemSelectionChanged, this, &TAddCountersDlg::UpdateActions);
    // A double click on a counter adds at once only if no instance is left to choose: the list is
    // empty or "All instances" is checked.
    connect(counterList_, &QListWidget::itemDoubleClicked, this, [this] {
        if (instanceList_->count() == 0 || rbAllInstances_->isChecked())
            AddCounters();
    });
    connect(instanceList_, &QListWidget::itemDoubleClicked, this, [this] {
        if (instanceList_->count() > 0 && !rbAllInstances_->isChecked() && instanceList_->currentItem())
            AddCounters();
    });

    samplePanel_ = new QWidget(this);
    samplePanel_->setObjectName(QStringLiteral("SamplePanel"));
    auto* sampleRow = new QGridLayout(samplePanel_);
    sampleRow->setContentsMargins(0, 0, 0, 0);
    sampleRow->addWidget(new QLabel(QStringLiteral("Sample data every:"), samplePanel_), 0, 0);
    edSample_ = new QSpinBox(samplePanel_);
    edSample_->setObjectName(QStringLiteral("edSample"));
    // The lower bound of 1 keeps a zero or negative interval out of the "=..." suffix.
    edSample_->setRange(1, 99999);
    edSample_->setValue(1);
    sampleRow->addWidget(edSample_, 0, 1);
    lbSeconds_ = new QLabel(QStringLiteral("seconds"), samplePanel_);
    lbMinutes_ = new QLabel(QStringLiteral("minutes"), samplePanel_);
    sampleRow->addWidget(lbSeconds_, 0, 2);
    sampleRow->addWidget(lbMinutes_, 0, 3);
    alarmPanel_ = new QWidget(samplePanel_);
    alarmPanel_->setObjectName(QStringLiteral("AlarmPanel"));
    auto* alarm = new QGridLayout(alarmPanel_);
    alarm->setContentsMargins(0, 0, 0, 0);
    alarm->addWidget(new QLabel(QStringLiteral("Alarm type:"), alarmPanel_), 0, 0);
    rbAlarmRaising_ = new QRadioButton(QStringLiteral("Raising"), alarmPanel_);
    rbAlarmRaising_->setChecked(true);
    alarm->addWidget(rbAlarmRaising_, 0, 1);
    // No member is needed for this button: it excludes "Raising" through their common parent, so
    // Raising unchecked means Falling.
    alarm->addWidget(new QRadioButton(QStringLiteral("Falling"), alarmPanel_), 0, 2);
    alarm->addWidget(new QLabel(QStringLiteral("Upper limit:"), alarmPanel_), 1, 0);
    edUpperLimit_ = new QLineEdit(alarmPanel_);
    edUpperLimit_->setObjectName(QStringLiteral("edUpperLimit"));
    alarm->addWidget(edUpperLimit_, 1, 1);
    alarm->addWidget(new QLabel(QStringLiteral("Lower limit:"), alarmPanel_), 2, 0);
    edLowerLimit_ = new QLineEdit(alarmPanel_);
    edLowerLimit_->setObjectName(QStringLiteral("edLowerLimit"));
    alarm->addWidget(edLowerLimit_, 2, 1);
    // The alarm panel sits inside the sample panel, so it can be seen only while SetShowSample has
    // that one switched on.
    sampleRow->addWidget(alarmPanel_, 1, 0, 1, 4);
    samplePanel_->hide();
    left->addWidget(samplePanel_);
}

// Switching off also goes back to "Select ... from list". Otherwise an "All" choice could stay in
// force behind radio buttons the user no longer sees.
void TAddCountersDlg::SetMultiSelect(bool on)
{
    multiSelect_ = on;
    counterList_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    instanceList_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    rbAllCounters_->setVisible(on);
    rbAllInstances_->setVisible(on);
    if (!on) {
        rbSelectCounters_->setChecked(true);
        rbSelectInstances_->setChecked(true);
    }
}

void TAddCountersDlg::SetShowSource(bool on)
{
    showSource_ = on;
    sourcePanel_->setVisible(on);
    adjustSize();
}

void TAddCountersDlg::SetShowSample(bool on)
{
    showSample_ = on;
    samplePanel_->setVisible(on);
    adjustSize();
}

void TAddCountersDlg::SetShowPerSec(bool on)
{
    showPerSec_ = on;
    cbPerSec_->setVisible(on);
}

void TAddCountersDlg::SetCounterSource(ICounterSource* source)
{
    source_ = source;
    // Forgetting the old name makes SelectSource load a new source even if its server has the same
    // non-empty name as the last one.
    sourceName_.clear();
    if (source_)
        SelectSource(source_->GetServerName());
}

// Switches the server and reloads everything that depends on it. If that fails, the dialog goes
// back to whatever server the source then reports, and the caller gets the first error.
void TAddCountersDlg::SelectSource(const QString& name)
{
    // The same name is loaded again while the object box is empty, so a load that brought no
    // objects can be repeated.
    if (!source_ || (name == sourceName_ && objectsBox_->count() > 0))
        return;
    // The error is kept until the lists and the source box show the restored state, and only then
    // thrown on.
    std::exception_ptr failure;
    {
        BusyCursor busy;
        sourceName_ = name;
        try {
            source_->SetServerName(name);
            FillObjects();
        } catch (...) {
            failure = std::current_exception();
            // The source is asked for its name instead of trusting a remembered one. If
            // SetServerName threw before changing anything, this is the previous server, as with
            // "NOPE" after "FS1" in the tests.
            sourceName_ = source_->GetServerName();
            try {
                FillObjects();
            } catch (...) {
            }
        }
    }
    FillSources();
    if (failure)
        std::rethrow_exception(failure);
}

// Brings the source box in line with the source. A source that can choose servers gets an editable
// list; for others the box is disabled and shows just the current name.
void TAddCountersDlg::FillSources()
{
    const bool selectable = source_->CanSelectServer();
    sourceBox_->blockSignals(true);
    if (selectable) {
        QStringList servers;
        source_->GetServerList(servers);
        sourceBox_->clear();
        sourceBox_->addItems(servers);
    }
    lbSource_->setEnabled(selectable);
    sourceBox_->setEnabled(selectable);
    sourceBox_->setEditable(selectable);
    sourceName_ = source_->GetServerName();
    // MatchFixedString compares the whole text without regard to case.
    int index = sourceBox_->findText(sourceName_, Qt::MatchFixedString);
    // Without a server list the box may lack the name, so it is rebuilt with that single entry,
    // which then has index 0.
    if (index < 0 && !selectable) {
        sourceBox_->clear();
        sourceBox_->addItem(sourceName_);
        index = 0;
    }
    sourceBox_->setCurrentIndex(index);
    // The current server may be missing from the list, which gives index -1. Setting the text
    // still shows its name.
    if (selectable)
        sourceBox_->setEditText(sourceName_);
    sourceBox_->blockSignals(false);
}

QString TAddCountersDlg::CurrentObject() const
{
    return objectsBox_->currentText();
}

// Reloads the objects and preselects one: the object of the initial path if the source has it,
// else the source's default object, else the first in order. "Server", "LAN", "Cache", "Bad" sort
// to "Bad", "Cache", "LAN", "Server", so a default of "Server" gives index 3.
void TAddCountersDlg::FillObjects()
{
    QStringList objects;
    source_->GetObjects(objects, false);
    objects.sort(Qt::CaseInsensitive);
    // Clearing, filling and selecting would each run ObjectChanged and query the source. With
    // signals blocked, the single call at the end does that work, also when the index has not
    // changed.
    objectsBox_->blockSignals(true);
    objectsBox_->clear();
    objectsBox_->addItems(objects);
    int index = -1;
    if (!objects.isEmpty()) {
        const TCounterPathParts initial = SplitCounterPath(initialPath_);
        index = initial.object.isEmpty() ? -1 : FindText(objects, initial.object);
        if (index < 0)
            index = FindText(objects, source_->GetDefaultObject());
        if (index < 0)
            index = 0;
    }
    objectsBox_->setCurrentIndex(index);
    objectsBox_->blockSignals(false);
    FillCountersAndInstances();
}

void TAddCountersDlg::ObjectChanged()
{
    // ShowCounterHelp leaves the text alone when there is no current counter, so the help of the
    // previous object has to be removed here.
    desc_->clear();
    try {
        FillCountersAndInstances();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Rebuilds both lists for the current object and preselects the parts of the initial path.
// Standard exceptions from the source queries end in a message box here, so unreadable counters do
// not make SelectSource go back to another server.
void TAddCountersDlg::FillCountersAndInstances()
{
    counterList_->clear();
    instanceList_->clear();
    const QString object = CurrentObject();
    const TCounterPathParts initial = SplitCounterPath(initialPath_);
    try {
        // The level count drives the layout here and later Choice and CanAdd. Without an object it
        // is 0, which takes the branch with the plain list.
        instanceCount_ = object.isEmpty() ? 0 : source_->GetObjectInstanceCount(object);
        QStringList counters;
        if (!object.isEmpty())
            source_->GetCounters(object, counters, false);
        counterList_->addItems(counters);
        if (instanceCount_ < 2) {
            instanceContainer_->hide();
            instanceList_->show();
            QStringList instances;
            if (!object.isEmpty())
                source_->GetInstances(object, instances, 1);
            instanceList_->addItems(instances);
            if (instanceList_->count() > 0)
                SelectListItem(instanceList_, initial.instance);
        } else {
            instanceList_->hide();
            instanceContainer_->show();
            // Boxes are reused between objects. Going from three levels to two deletes the last
            // one, and deleting a widget also takes it out of its layout.
            while (instanceBoxes_.size() > instanceCount_)
                delete instanceBoxes_.takeLast();
            while (instanceBoxes_.size() < instanceCount_) {
                auto* box = new QComboBox(instanceContainer_);
                box->setObjectName(QStringLiteral("InstanceBox%1").arg(instanceBoxes_.size() + 1));
                // The index equals the number of existing boxes, which puts the new one after them
                // and before the stretch. With one box present, the second goes to index 1 and is
                // named "InstanceBox2".
                instanceContainerLayout_->insertWidget(instanceBoxes_.size(), box);
                instanceBoxes_ << box;
            }
            // The initial instance "A,1" gives "A" for the first box and "1" for the second.
            const QStringList initialNames = initial.instance.split(QLatin1Char(','));
            for (int k = 0; k < instanceBoxes_.size(); ++k) {
                QStringList names;
                // Levels count from 1 and boxes from 0, hence k + 1.
                source_->GetInstances(object, names, k + 1);
                QComboBox* box = instanceBoxes_[k];
                box->clear();
                box->addItems(names);
                int index = k < initialNames.size() ? FindText(names, initialNames[k]) : -1;
                // A missing or unknown initial name falls back to the first entry. A level without
                // names gets -1 and so an empty text, for which BuildCounterPaths returns no
                // paths.
                box->setCurrentIndex(index >= 0 ? index : (names.isEmpty() ? -1 : 0));
            }
        }
        if (counterList_->count() > 0)
            SelectListItem(counterList_, initial.counter);
        ShowCounterHelp();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    // Runs after an error too, so the radio buttons match what was loaded. "All instances" is open
    // only to a single-level object with instances; in the other cases the choice is moved back to
    // the list, so an earlier "All" does not carry over.
    if (instanceCount_ >= 2) {
        rbSelectInstances_->setChecked(true);
        rbSelectInstances_->setEnabled(true);
        rbAllInstances_->setEnabled(false);
    } else if (instanceList_->count() == 0) {
        rbSelectInstances_->setChecked(true);
        rbSelectInstances_->setEnabled(false);
        rbAllInstances_->setEnabled(false);
    } else {
        rbSelectInstances_->setEnabled(true);
        rbAllInstances_->setEnabled(true);
    }
    UpdateActions();
}

void TAddCountersDlg::ShowCounterHelp()
{
    QListWidgetItem* item = counterList_->currentItem();
    // With "All counters" checked no single counter is described, so the cleared text stays.
    if (!source_ || !item || rbAllCounters_->isChecked())
        return;
    QString text;
    bool perSec = false;
    // The source is asked by plain counter name, so the list text loses its "/sec" first.
    source_->GetCounterHelp(CurrentObject(), SplitCounterListText(item->text(), &perSec), text);
    desc_->setPlainText(text);
}

// Takes a snapshot of the widgets for BuildCounterPaths. Counters and instances come in list
// order, not in the order they were clicked.
TCounterChoice TAddCountersDlg::Choice() const
{
    TCounterChoice choice;
    choice.object = CurrentObject();
    for (int i = 0; i < counterList_->count(); ++i)
        if (rbAllCounters_->isChecked() || counterList_->item(i)->isSelected())
            choice.counters << counterList_->item(i)->text();
    choice.instanceCount = instanceCount_;
    if (instanceCount_ >= 2) {
        for (QComboBox* box : instanceBoxes_)
            choice.positional << box->currentText();
    } else {
        choice.allInstances = rbAllInstances_->isChecked();
        for (int i = 0; i < instanceList_->count(); ++i)
            if (instanceList_->item(i)->isSelected())
                choice.instances << instanceList_->item(i)->text();
    }
    // A disabled box keeps its check mark, so isEnabled is asked as well. The box follows the
    // current counter alone; with several selected, BuildCounterPaths tests each one again.
    choice.measurePerSecond = showPerSec_ && cbPerSec_->isEnabled() && cbPerSec_->isChecked();
    choice.suffix = CounterSuffix(alarmMode_, showSample_, edSample_->value(), edLowerLimit_->text(),
                                  edUpperLimit_->text(), rbAlarmRaising_->isChecked());
    return choice;
}

bool TAddCountersDlg::CanAdd() const
{
    // Each level has its own box here, so the list selections are not checked. An incomplete
    // choice simply leads to an empty list of paths.
    if (instanceCount_ >= 2)
        return true;
    const bool counters = rbAllCounters_->isChecked() || !counterList_->selectedItems().isEmpty();
    // An object without instances needs no instance choice, so an empty list counts as fulfilled.
    const bool instances = instanceList_->count() == 0 || !instanceList_->selectedItems().isEmpty()
        || rbAllInstances_->isChecked();
    return counters && instances;
}

// Derives the states anew from the widgets and the source, so it can be called after a change of
// either kind and in any order.
void TAddCountersDlg::UpdateActions()
{
    addBtn_->setEnabled(CanAdd());
    QListWidgetItem* focused = counterList_->currentItem();
    cbPerSec_->setEnabled(focused && CanMeasurePerSecond(focused->text()));
    const bool editable = source_ && source_->CanEditInstances();
    instAdd_->setEnabled(editable);
    instDel_->setEnabled(editable && !instanceList_->selectedItems().isEmpty());
}

void TAddCountersDlg::AddCounters()
{
    // Double clicks and direct calls do not pass through the Add button, so its disabled state
    // alone would not stop them.
    if (!CanAdd())
        return;
    const QStringList paths = BuildCounterPaths(Choice());
    if (receiver_)
        for (const QString& path : paths)
            receiver_->AddCounter(alarmMode_ ? 1 : 0, path);
    // accept() ends in done(), which also saves the source's changes.
    if (!multiSelect_ && !keepOpen_)
        accept();
}

void TAddCountersDlg::AddInstance()
{
    if (!source_ || !source_->CanEditInstances())
        return;
    const QString name = askInstanceName ? askInstanceName(this) : QString();
    if (name.isEmpty())
        return;
    // The source comes first: if it throws, neither the list nor the changed flag has been
    // touched.
    source_->AddInstance(CurrentObject(), name);
    instanceList_->addItem(name);
    changed_ = true;
    UpdateActions();
}

void TAddCountersDlg::DeleteInstances()
{
    if (!source_ || !source_->CanEditInstances())
        return;
    // selectedItems() returns its own list of pointers, so deleting items does not disturb the
    // loop. Deleting an item also removes it from the widget, and the source is told before that,
    // while the text still exists.
    for (QListWidgetItem* item : instanceList_->selectedItems()) {
        source_->RemoveInstance(CurrentObject(), item->text());
        delete item;
        changed_ = true;
    }
    UpdateActions();
}

// Reads the options set so far and loads the lists again, which is when an initial path given
// after SetCounterSource takes effect.
void TAddCountersDlg::Prepare(bool alarmMode, ICounterContainer* receiver)
{
    alarmMode_ = alarmMode;
    receiver_ = receiver;
    lbSeconds_->setVisible(alarmMode && showSample_);
    lbMinutes_->setVisible(showSample_ && !lbSeconds_->isVisible());
    alarmPanel_->setVisible(alarmMode);
    // When Add does not close the dialog, the user needs a Close button; otherwise it is hidden.
    const bool closeShown = multiSelect_ || keepOpen_;
    closeBtn_->setVisible(closeShown);
    if (source_) {
        try {
            FillObjects();
        } catch (const std::exception& e) {
            ShowError(e);
        }
    }
    UpdateActions();
}

int TAddCountersDlg::Execute(bool alarmMode, ICounterContainer* receiver)
{
    Prepare(alarmMode, receiver);
    return exec();
}

int TAddCountersDlg::ExecuteFor(ICounterContainer* receiver)
{
    addBtn_->setText(tr("OK"));
    return Execute(false, receiver);
}

// The flag is set before the call, so closeEvent and done, which can both run for one closing,
// save once between them.
void TAddCountersDlg::SaveSourceChanges()
{
    if (source_ && !saved_) {
        saved_ = true;
        source_->SaveChanges();
    }
}

void TAddCountersDlg::closeEvent(QCloseEvent* event)
{
    SaveSourceChanges();
    QDialog::closeEvent(event);
}

// accept() and reject() both come through here, so changes to the instances are saved whichever
// way the dialog ends.
void TAddCountersDlg::done(int result)
{
    SaveSourceChanges();
    QDialog::done(result);
}

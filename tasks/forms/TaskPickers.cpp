/*
 * Lets the user choose a saved task by name, and read or delete the run logs found in one folder.
 * The task list is filled anew on each show, and the caller reads the choice after the dialog
 * closes. In the log window each row keeps its file's path in a hidden column, which both the
 * display and the deletion use. Changes of selection or current row lead to SelectionChanged,
 * which sets the button and the text together. The window's position is read from the registry on
 * show and written back on hide.
 */
#include "tasks/forms/TaskPickers.h"

#include "platform/Registry.h"
#include "tasks/TaskBase.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

TMoreTasksDlg::TMoreTasksDlg(TTaskBase& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setWindowTitle(tr("Execute task"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("TaskList"));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click goes through the OK button, so both ways of choosing end in the same accept.
    connect(list_, &QListWidget::itemDoubleClicked, ok, &QPushButton::click);
    layout->addWidget(buttons);
}

void TMoreTasksDlg::showEvent(QShowEvent* event)
{
    list_->clear();
    list_->addItems(store_.GetTaskNames());
    // Nothing is preselected, so pressing OK without a choice leaves SelectedTask empty.
    list_->setCurrentRow(-1);
    list_->setFocus();
    QDialog::showEvent(event);
}

QString TMoreTasksDlg::SelectedTask() const
{
    const QList<QListWidgetItem*> chosen = list_->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.first()->text();
}

TdlgTasksLogs::TdlgTasksLogs(QString folder, QWidget* parent) : QDialog(parent), folder_(std::move(folder))
{
    setWindowTitle(tr("Task logs"));
    resize(720, 460);
    auto* layout = new QVBoxLayout(this);
    auto* split = new QSplitter(Qt::Vertical, this);
    logs_ = new QTreeWidget(split);
    logs_->setObjectName(QStringLiteral("lviLogs"));
    logs_->setColumnCount(3);
    logs_->setHeaderLabels({tr("Task Name"), tr("Run time"), QString()});
    // The hidden third column holds the full path. The visible name has lost its extension and
    // folder, so it could not be used to open or remove the file.
    logs_->setColumnHidden(2, true);
    logs_->setRootIsDecorated(false);
    logs_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    logs_->header()->resizeSection(0, 260);
    logs_->installEventFilter(this);
    text_ = new QPlainTextEdit(split);
    text_->setObjectName(QStringLiteral("memLog"));
    text_->setReadOnly(true);
    layout->addWidget(split);
    auto* buttons = new QDialogButtonBox(this);
    clear_ = buttons->addButton(tr("Clear Log"), QDialogButtonBox::ActionRole);
    clear_->setObjectName(QStringLiteral("btnDelete"));
    clear_->setEnabled(false);
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(clear_, &QPushButton::clicked, this, &TdlgTasksLogs::ClearLogs);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(logs_, &QTreeWidget::itemSelectionChanged, this, &TdlgTasksLogs::SelectionChanged);
    // The current row can move without the selection changing, for example with Ctrl and an arrow
    // key, so both signals are needed to keep the text in step.
    connect(logs_, &QTreeWidget::currentItemChanged, this, &TdlgTasksLogs::SelectionChanged);
    layout->addWidget(buttons);
}

QString TdlgTasksLogs::StateKey()
{
    return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Vantrel\\QuickTasks\\DlgTasksLogs");
}

void TdlgTasksLogs::FillLogs()
{
    logs_->clear();
    const QLocale locale;
    const QFileInfoList files = QDir(folder_).entryInfoList({QStringLiteral("*.tlg")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        // The name is cut at the last dot, so "Nightly.v2.tlg" is listed as "Nightly.v2".
        const QString name = file.fileName().left(file.fileName().lastIndexOf(QLatin1Char('.')));
        if (name.isEmpty())
            continue;
        const QDateTime stamp = file.lastModified();
        const QString when = locale.toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                             locale.toString(stamp.time(), QLocale::LongFormat);
        new QTreeWidgetItem(logs_, {name, when, file.absoluteFilePath()});
    }
    SelectionChanged();
}

void TdlgTasksLogs::SelectionChanged()
{
    const QList<QTreeWidgetItem*> chosen = logs_->selectedItems();
    clear_->setEnabled(!chosen.isEmpty());
    // With several rows selected, the current one is shown if it belongs to the selection, else
    // the first selected. value(0) gives null for an empty list, where first() would not be
    // allowed.
    QTreeWidgetItem* shown = logs_->currentItem() && logs_->currentItem()->isSelected() ? logs_->currentItem()
                                                                                         : chosen.value(0);
    if (!shown) {
        text_->clear();
        return;
    }
    QFile file(shown->text(2));
    // A log that cannot be opened shows as empty text, which also replaces the log shown before.
    // The bytes are read in the system's local encoding.
    text_->setPlainText(file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString());
}

void TdlgTasksLogs::ClearLogs()
{
    // This list is a snapshot. Deleting rows below can change the selection and run
    // SelectionChanged in between, which does not disturb the loop.
    const QList<QTreeWidgetItem*> chosen = logs_->selectedItems();
    for (int i = int(chosen.size()) - 1; i >= 0; --i) {
        QFile::remove(chosen[i]->text(2));
        delete chosen[i];
    }
    text_->clear();
    // The row that became current is selected, so its log is shown and a further press of Delete
    // applies to it.
    if (QTreeWidgetItem* focused = logs_->currentItem())
        focused->setSelected(true);
    SelectionChanged();
}

bool TdlgTasksLogs::eventFilter(QObject* watched, QEvent* event)
{
    // The button is enabled exactly while rows are selected, so it serves as the test here.
    // Without a selection the key goes on to the tree.
    if (watched == logs_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && clear_->isEnabled()) {
        ClearLogs();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgTasksLogs::showEvent(QShowEvent* event)
{
    FillLogs();
    try {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, StateKey())) {
            const QByteArray geometry = key->readBinary(QStringLiteral("Geometry"), {});
            if (!geometry.isEmpty())
                restoreGeometry(geometry);
            // The maximized state is added after the geometry is restored, and the window's other
            // state flags are kept.
            if (key->readInteger(QStringLiteral("Maximized"), 0) != 0)
                setWindowState(windowState() | Qt::WindowMaximized);
        }
    } catch (const std::exception&) {
        // An unreadable position leaves the window where it opens.
    }
    QDialog::showEvent(event);
}

void TdlgTasksLogs::hideEvent(QHideEvent* event)
{
    try {
        // create opens the key or makes it, so the first hide works without an earlier saved
        // position.
        auto key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, StateKey());
        key.writeBinary(QStringLiteral("Geometry"), saveGeometry());
        key.writeInteger(QStringLiteral("Maximized"), isMaximized() ? 1 : 0);
    } catch (const std::exception&) {
        // The position is a convenience; a registry failure loses only it.
    }
    QDialog::hideEvent(event);
}

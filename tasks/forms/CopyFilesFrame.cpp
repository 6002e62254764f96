/*
 * Edits a task that copies files between a workstation folder and a server folder, with console
 * commands to run before and after. The direction buttons decide which of the two path fields is
 * the server's; the browse buttons follow that, and DirectionChanged swaps the paths when the
 * direction turns. LoadFrom fills the widgets from the task and SaveTo reads them back, and in
 * between the widgets alone hold the values.
 */
#include "tasks/forms/CopyFilesFrame.h"

#include "tasks/TaskFileKinds.h"
#include "tasks/TaskStream.h"
#include "tasks/forms/ServerDirChooser.h"
#include "tasks/forms/TaskEditMenu.h"
#include "ui/StyleRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TfrmCopyFiles::TfrmCopyFiles(QWidget* parent)
    : TTaskOptionsForm(tr("Select copy direction. Enter path of files to be copied. Specify console commands to execute "
                          "before/after copy. When ready click next."),
                       parent),
      ChooseLocalFolder([](const QString& start, QWidget* p) {
          return QFileDialog::getExistingDirectory(p, tr("Select folder"), start);
      }),
      toServer_(new QRadioButton(tr("From local computer folder to destination server directory"), this)),
      fromServer_(new QRadioButton(tr("From source server to local computer folder"), this)),
      info_(new QLabel(tr("Program will create appropriate directories for each server automatically."), this)),
      source_(new QLineEdit(this)), destination_(new QLineEdit(this)), masks_(new QComboBox(this)),
      subdirs_(new QCheckBox(tr("Include subdirectories"), this)),
      convert_(new QCheckBox(tr("Convert file names if needed"), this)),
      create_(new QCheckBox(tr("Create destination directory"), this)),
      shell_(new QCheckBox(tr("Shell Commands  (Linux SSH)"), this)), tabs_(new QTabWidget(this)),
      before_(new QPlainTextEdit(tabs_)), after_(new QPlainTextEdit(tabs_))
{
    auto* direction = new QGroupBox(tr("Copy Direction:"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(toServer_);
    directionLayout->addWidget(fromServer_);
    directionLayout->addWidget(info_);
    // Set before the signals are connected below, so no swap runs while the page is built. It
    // agrees with fromServerShown_, which starts false.
    toServer_->setChecked(true);
    info_->setWordWrap(true);
    info_->setEnabled(false);
    ApplyStyle(QStringLiteral("InfoLabel"), info_);

    masks_->setEditable(true);
    masks_->setEditText(QStringLiteral("*.*"));
    convert_->setChecked(true);
    create_->setChecked(true);
    // The box stays hidden, yet LoadFrom and SaveTo still carry its state: a task loaded with
    // false is saved with false, and a page that was never loaded saves true.
    create_->setVisible(false);
    auto* sourceButton = new QToolButton(this);
    sourceButton->setText(QStringLiteral("..."));
    auto* destinationButton = new QToolButton(this);
    destinationButton->setText(QStringLiteral("..."));

    auto* paths = new QGridLayout;
    paths->addWidget(new QLabel(tr("Source path:"), this), 0, 0);
    paths->addWidget(source_, 0, 1);
    paths->addWidget(sourceButton, 0, 2);
    paths->addWidget(new QLabel(tr("Destination path:"), this), 1, 0);
    paths->addWidget(destination_, 1, 1);
    paths->addWidget(destinationButton, 1, 2);
    paths->addWidget(new QLabel(tr("File masks:"), this), 2, 0);
    paths->addWidget(masks_, 2, 1, 1, 2);
    auto* options = new QGridLayout;
    options->addWidget(subdirs_, 0, 0);
    options->addWidget(convert_, 0, 1);
    options->addWidget(create_, 1, 0);
    options->addWidget(shell_, 1, 1);

    for (QPlainTextEdit* memo : {before_, after_})
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    tabs_->addTab(before_, tr("Before Copy"));
    tabs_->addTab(after_, tr("After Copy"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(direction);
    layout->addLayout(paths);
    layout->addLayout(options);
    layout->addWidget(new QLabel(tr("Server commands to execute:"), this));
    layout->addWidget(tabs_, 1);

    editMenu_ = new TTaskEditMenu(this, [this] { return EditInUse(); });
    // The element type is spelled out because the list mixes line edits and memos, from which the
    // compiler could deduce no common pointer type.
    for (QWidget* edit : std::initializer_list<QWidget*>{source_, destination_, before_, after_}) {
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit](const QPoint& at) {
            // EditInUse goes by the keyboard focus, so the field must have it before the menu
            // opens; otherwise the menu could act on another field.
            edit->setFocus();
            editMenu_->Menu()->popup(edit->mapToGlobal(at));
        });
    }

    // One button's signal is enough: the two exclude each other, so toServer_ toggles at every
    // change of direction.
    connect(toServer_, &QRadioButton::toggled, this, &TfrmCopyFiles::DirectionChanged);
    connect(source_, &QLineEdit::textChanged, this, &TfrmCopyFiles::CheckValid);
    connect(destination_, &QLineEdit::textChanged, this, &TfrmCopyFiles::CheckValid);
    connect(sourceButton, &QToolButton::clicked, this, &TfrmCopyFiles::BrowseSource);
    connect(destinationButton, &QToolButton::clicked, this, &TfrmCopyFiles::BrowseDestination);
}

// Finds the edit menu's target by comparing the focused widget with the four text fields. Focus
// anywhere else, the masks box included, gives null.
QWidget* TfrmCopyFiles::EditInUse() const
{
    QWidget* focused = QApplication::focusWidget();
    for (QWidget* edit : std::initializer_list<QWidget*>{source_, destination_, before_, after_})
        if (focused == edit)
            return edit;
    return nullptr;
}

void TfrmCopyFiles::changeEvent(QEvent* event)
{
    TTaskOptionsForm::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ApplyStyle(QStringLiteral("InfoLabel"), info_);
}

void TfrmCopyFiles::DirectionChanged()
{
    // Qt marks the newly chosen button as checked before it unchecks the other, so fromServer_
    // already tells the new direction whichever way toServer_ toggled.
    const bool fromServer = fromServer_->isChecked();
    info_->setEnabled(fromServer);
    // The paths swap only when the direction really turns; a repeated call for the same direction
    // would otherwise put each folder on the wrong machine's side.
    if (fromServer == fromServerShown_)
        return;
    fromServerShown_ = fromServer;
    // Each folder stays with its machine: the server folder typed as the
    // destination becomes the source when the copy turns round.
    const QString source = source_->text();
    source_->setText(destination_->text());
    destination_->setText(source);
    CheckValid();
}

bool TfrmCopyFiles::SourceIsOnServer() const
{
    return fromServer_->isChecked();
}

// Picks a folder with the chooser for the given side, starting from the field's present text. A
// cancelled or empty choice leaves the field as it was.
void TfrmCopyFiles::Browse(QLineEdit* field, bool serverSide)
{
    if (serverSide) {
        QString chosen;
        if (ChooseServerDir(field->text(), false, chosen, this))
            field->setText(chosen);
    } else if (ChooseLocalFolder) {
        const QString chosen = ChooseLocalFolder(field->text(), this);
        if (!chosen.isEmpty())
            field->setText(chosen);
    }
    CheckValid();
}

void TfrmCopyFiles::BrowseSource()
{
    Browse(source_, SourceIsOnServer());
}

void TfrmCopyFiles::BrowseDestination()
{
    Browse(destination_, !SourceIsOnServer());
}

bool TfrmCopyFiles::IsValid() const
{
    // Only the two paths count. Empty masks and empty command memos are accepted, and a path of
    // blanks passes, as nothing is trimmed.
    return !source_->text().isEmpty() && !destination_->text().isEmpty();
}

// Only a Direction of 1 selects the copy from the server. Any other value selects the copy to the
// server, so a 2 would come back from SaveTo as 0.
void TfrmCopyFiles::LoadFrom(const TTaskSoftware& task)
{
    // The direction first: its switch swaps the fields, which are set after.
    (task.Direction == 1 ? fromServer_ : toServer_)->setChecked(true);
    before_->setPlainText(task.CommandsBefore.join(u'\n'));
    after_->setPlainText(task.CommandsAfter.join(u'\n'));
    source_->setText(task.SourceFolder);
    destination_->setText(task.DestinationFolder);
    masks_->setEditText(task.FileMasks);
    subdirs_->setChecked(task.IncludeSubdirectories);
    create_->setChecked(task.CreateDestination);
    convert_->setChecked(task.ConvertNames);
    shell_->setChecked(task.ShellOverSsh);
    CheckValid();
}

void TfrmCopyFiles::SaveTo(TTaskSoftware& task) const
{
    task.Direction = toServer_->isChecked() ? 0 : 1;
    task.CommandsBefore = SplitTaskLines(before_->toPlainText());
    task.CommandsAfter = SplitTaskLines(after_->toPlainText());
    task.SourceFolder = source_->text();
    task.DestinationFolder = destination_->text();
    // The box is editable, so currentText is whatever was typed and need not be an entry of its
    // list.
    task.FileMasks = masks_->currentText();
    task.IncludeSubdirectories = subdirs_->isChecked();
    task.CreateDestination = create_->isChecked();
    task.ConvertNames = convert_->isChecked();
    task.ShellOverSsh = shell_->isChecked();
}

/*
 * Lists the style files, previews the selected one on a sample chart, applies it to a bound chart
 * viewer, saves that viewer's look as a new style and deletes styles. Execute binds the viewer for
 * one modal run and applies the selection on OK. Preview, apply and save share style_ as working
 * storage, and each clears it before filling it. After a save or delete attempt on a file the list
 * is read again from disk, except when saving fails.
 */
#include "reporter/dialogs/StylePopup.h"

#include "reporter/ReporterState.h"
#include "reporter/model/StyleFiles.h"
#include "reporter/view/ChartViewer.h"
#include "trendcommon/StyleFile.h"
#include "ui/Chart.h"
#include "ui/ChartSeries.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

namespace {

// The system's text for a refused change of a file in a folder that is
// not the user's.
QString NotWritableText() { return QString::fromLocal8Bit(std::strerror(EACCES)); }

bool InUserStyles(const QString& file)
{
    // Compares the folder that directly holds the file, so a file in a subfolder of the user's
    // styles does not count.
    return QFileInfo(QFileInfo(file).absolutePath()) == QFileInfo(reporter::StylesFolder());
}

} // namespace

TStylePopup::TStylePopup(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Style"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    save_ = new QToolButton(bar);
    save_->setObjectName(QStringLiteral("tbSave"));
    save_->setText(QStringLiteral("Save as new style"));
    save_->setToolTip(save_->text());
    delete_ = new QToolButton(bar);
    delete_->setObjectName(QStringLiteral("tbDelete"));
    delete_->setText(QStringLiteral("Delete"));
    bar->addWidget(save_);
    bar->addWidget(delete_);
    layout->addWidget(bar);

    auto* body = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("StyleList"));
    list_->setSortingEnabled(false);  // ListStyleFiles sorts
    body->addWidget(list_);
    auto* viewerFrame = new QFrame(this);
    viewerFrame->setObjectName(QStringLiteral("Viewer"));
    viewerFrame->setFrameShape(QFrame::Panel);
    viewerFrame->setFrameShadow(QFrame::Sunken);
    viewerFrame->setFixedSize(265, 265);
    auto* viewerLayout = new QVBoxLayout(viewerFrame);
    viewerLayout->setContentsMargins(1, 1, 1, 1);
    preview_ = new TChartViewer(viewerFrame);
    // Disabled, so the sample chart takes no mouse or keyboard input.
    preview_->setEnabled(false);
    viewerLayout->addWidget(preview_);
    body->addWidget(viewerFrame);
    layout->addLayout(body);

    includeSeries_ = new QCheckBox(QStringLiteral("Include series properties"), this);
    includeSeries_->setChecked(true);
    layout->addWidget(includeSeries_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // itemClicked comes from the user's clicks only; FillList and SelectByName set the row in code
    // and so call ShowPreview themselves.
    connect(list_, &QListWidget::itemClicked, this, &TStylePopup::ShowPreview);
    connect(list_, &QListWidget::currentRowChanged, this, &TStylePopup::UpdateButtons);
    connect(save_, &QToolButton::clicked, this, &TStylePopup::AskAndSave);
    connect(delete_, &QToolButton::clicked, this, &TStylePopup::AskAndDelete);

    // Returns the chosen path, or an empty string on Cancel, which AskAndSave takes as nothing to
    // do. The suffix is added when the user types a name without one.
    AskSaveFile = [this](const QString& folder) {
        QFileDialog dialog(this, QStringLiteral("Save as new style"), folder);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("sty"));
        dialog.setNameFilter(QStringLiteral("Chart styles (*.sty)"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    // Comes last, as it needs the list, the preview and both buttons.
    FillList();
}

TStylePopup::~TStylePopup() = default;

void TStylePopup::Bind(IStyleEditor* viewer)
{
    // Null unbinds: Save is then disabled, and applying or saving does nothing.
    viewer_ = viewer;
    UpdateButtons();
}

bool TStylePopup::Execute(IStyleEditor* viewer)
{
    Bind(viewer);
    const bool ok = exec() == QDialog::Accepted;
    // Applied before the viewer is unbound, since ApplySelected works through viewer_.
    if (ok)
        ApplySelected();
    Bind(nullptr);
    return ok;
}

QString TStylePopup::GetSelectedName() const
{
    const QListWidgetItem* item = list_->currentItem();
    // A list can have a current item that is not selected; that counts as no choice and gives an
    // empty name, on which the callers stop.
    return item && item->isSelected() ? item->text() : QString();
}

void TStylePopup::SelectByName(const QString& name)
{
    // Without a match the present selection and preview stay as they are.
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0) {
            list_->setCurrentRow(i);
            ShowPreview();
            return;
        }
}

void TStylePopup::FillList()
{
    QStringList names;
    ListStyleFiles(names);
    list_->clear();
    list_->addItems(names);
    if (!names.isEmpty()) {
        // Refilling loses the earlier selection and moves it to the first style; a caller that
        // wants another one selects it afterwards.
        list_->setCurrentRow(0);
        ShowPreview();
    }
    UpdateButtons();
}

void TStylePopup::UpdateButtons()
{
    save_->setEnabled(viewer_ != nullptr);
    delete_->setEnabled(list_->count() > 0);
}

void TStylePopup::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A preview made while the dialog was hidden has no plot size yet.
    ShowPreview();
}

bool TStylePopup::LoadStyle(const QString& name)
{
    // Cleared first, so that values of the style loaded before do not mix into this one. On false
    // the callers return without using style_.
    style_.Clear();
    try {
        style_.LoadFromFile(StyleFileName(name));
        return true;
    } catch (const std::exception& e) {
        // A damaged style is not applied; picking it says why.
        QMessageBox::critical(this, windowTitle(), ExceptionMessage(e));
        return false;
    }
}

void TStylePopup::ShowPreview()
{
    const QString name = GetSelectedName();
    if (name.isEmpty())
        return;
    if (!LoadStyle(name))
        return;
    // A style that names no chart type leaves the preview's type as it was.
    if (style_.IndexOf(QStringLiteral("ChartStyle")) >= 0)
        preview_->SetChartType(style_.GetIntValue(QStringLiteral("ChartStyle")));
    // The samples of the last preview are removed first, or two more series would pile up with
    // each style shown. They must exist before ApplyChartStyle, so that the style has series to
    // act on.
    preview_->ClearSeries();
    const std::pair<int, TColor> samples[] = {{1, 255}, {2, 0xFF0000}};
    for (const auto& [number, color] : samples) {
        const QString title = QStringLiteral("Series %1").arg(number);
        preview_->AddPreviewSeries(title, color, 1, 1, 0)->SetTitle(title);
    }
    preview_->ApplyChartStyle(style_, 2, QString());
    preview_->GetChart()->SetTitleLines({name});
}

void TStylePopup::ApplySelected()
{
    const QString name = GetSelectedName();
    if (name.isEmpty())
        return;
    if (!LoadStyle(name))
        return;
    // Only the copy in memory loses its series colors; the style file keeps them.
    if (!includeSeries_->isChecked())
        style_.ClearSeriesColors();
    // The chart keeps the style's file name, as the files are looked up.
    if (viewer_)
        viewer_->ApplyChartStyle(style_, 2, name + QStringLiteral(".sty"));
}

void TStylePopup::AskAndSave()
{
    if (!viewer_ || !AskSaveFile)
        return;
    // On a first save the user's styles folder may not exist yet, and the file dialog is to open
    // in it.
    QDir().mkpath(reporter::StylesFolder());
    const QString file = AskSaveFile(reporter::StylesFolder());
    if (!file.isEmpty())
        SaveAsStyle(file);
}

void TStylePopup::SaveAsStyle(const QString& fileName)
{
    if (!viewer_)
        return;
    style_.Clear();
    viewer_->StoreChartStyle(style_);
    // Only the file name of the background is stored: "/home/pics/back.bmp" becomes "back.bmp", so
    // the style does not carry a path of this machine.
    const QString bitmap = style_.GetValue(QStringLiteral("Bitmap"));
    if (!bitmap.isEmpty())
        style_.SetValue(QStringLiteral("Bitmap"), QFileInfo(bitmap).fileName());
    if (!includeSeries_->isChecked())
        style_.ClearSeriesColors();
    try {
        style_.SaveToFile(fileName);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), ExceptionMessage(e));
        // A failed save leaves the list and its selection untouched.
        return;
    }
    // The list is read anew before selecting, as the new name is not in it until then.
    // "Night.Blue.sty" is selected as "Night.Blue", since only the last suffix is cut.
    FillList();
    SelectByName(QFileInfo(fileName).completeBaseName());
}

void TStylePopup::AskAndDelete()
{
    const QString name = GetSelectedName();
    if (name.isEmpty())
        return;
    if (QMessageBox::question(this, windowTitle(), QStringLiteral("Do you want to delete style: %1?").arg(name),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        DeleteSelected();
}

void TStylePopup::DeleteSelected()
{
    // Asks no question itself; the confirmation is in AskAndDelete, so a direct call deletes at
    // once.
    const QString name = GetSelectedName();
    if (name.isEmpty())
        return;
    const QString file = StyleFileName(name);
    // The shipped styles are the programs' read-only data: only the user's
    // own are deleted.
    QString failure;
    // Tested before the removal is tried, so a style outside the user's folder stays even if the
    // file system would allow deleting it.
    if (!InUserStyles(file)) {
        failure = NotWritableText();
    } else {
        QFile target(file);
        if (!target.remove())
            failure = target.errorString();
    }
    if (!failure.isEmpty())
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Can't delete style file %1. %2").arg(file, failure));
    // Also after a failure, so the list shows what is really on disk, for instance when the file
    // was already gone.
    FillList();
}

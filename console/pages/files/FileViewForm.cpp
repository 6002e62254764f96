/*
 * Shows one file through a viewer widget that reads from a byte source, with a status row and
 * actions around it. OpenFile is the hub: it closes the old source, hands the new one to the
 * viewer, moves to the end and refreshes the actions. Clearing, and showing again after a hide,
 * both end in OpenFile, so fileName_ must outlive a closed view. FindText stores the text and
 * option bits that FindNext reuses, and PrintLines turns the file or the selection into decoded
 * lines for the preview.
 */
#include "console/pages/files/FileViewForm.h"

#include "console/pages/files/ByteSource.h"
#include "console/pages/files/TextFileView.h"
#include "shell/textfiles/TextPrint.h"
#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/NWErrors.h"
#include "platform/CodePages.h"
#include "netware/client/ServerFiles.h"

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <limits>

TFileViewForm::TFileViewForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFileViewForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    viewer_ = new TTextFileView(this);
    layout->addWidget(viewer_, 1);
    auto* status = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    // Only the last label gets a stretch factor, so the file path takes the width the others
    // leave.
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(status);
        statusLayout->addWidget(panels_[i], i == 4 ? 1 : 0);
    }
    panels_[0]->setFixedWidth(2);
    panels_[1]->setMinimumWidth(70);
    panels_[2]->setMinimumWidth(50);
    panels_[3]->setMinimumWidth(110);
    layout->addWidget(status);
    connect(viewer_, &TTextFileView::statusChanged, this, &TFileViewForm::ShowStatus);

    acnClear_ = new QAction(QStringLiteral("Clear"), this);
    acnClear_->setToolTip(QStringLiteral("Clear Log File"));
    acnPrint_ = new QAction(QStringLiteral("Print"), this);
    acnPrint_->setToolTip(QStringLiteral("Print File"));
    acnFind_ = new QAction(QStringLiteral("Find"), this);
    acnFind_->setToolTip(QStringLiteral("Find Text"));
    acnFind_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    acnFindNext_ = new QAction(QStringLiteral("Find Next"), this);
    acnFindNext_->setShortcut(QKeySequence(Qt::Key_F3));
    // With this context the shortcuts fire only while the focus is in this form or a child of it,
    // and that works only for actions added to the form itself.
    for (QAction* a : {acnFind_, acnFindNext_}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    viewer_->setContextMenuPolicy(Qt::ActionsContextMenu);
    viewer_->addActions({acnFind_, acnFindNext_});
    connect(acnClear_, &QAction::triggered, this, &TFileViewForm::ClearFile);
    connect(acnPrint_, &QAction::triggered, this, &TFileViewForm::Print);
    connect(acnFind_, &QAction::triggered, this, &TFileViewForm::FindText);
    connect(acnFindNext_, &QAction::triggered, this, &TFileViewForm::FindNext);
    // The host merges these into its own tool bar.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("MergeBar"));
    bar->addActions({acnClear_, acnPrint_, acnFind_});
    bar->hide();

    // The dialogs are replaceable functions, and these are their defaults. Confirm and BeforeClear
    // are tested before use and may be empty; the other four are called untested and must stay
    // set.
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), question) == QMessageBox::Yes;
    };
    AskFind = [this](TFindOptions& options) { return RunFindTextDlg(this, options); };
    ShowInfo = [this](const QString& text) { QMessageBox::information(this, QStringLiteral("Information"), text); };
    ShowError = [this](const QString& text) {
        // Messages here break lines with '\r', as ClearFile's does, while the message box needs
        // '\n'.
        QMessageBox::critical(this, QStringLiteral("Error"), QString(text).replace('\r', '\n'));
    };
    AskSelection = [this](bool& selectionOnly) { return AskPrintSelection(this, selectionOnly); };
    UpdateActions();
}

bool TFileViewForm::IsOpen() const
{
    return viewer_->IsOpen();
}

void TFileViewForm::OpenFile(const QString& fileName)
{
    fileName_ = fileName;
    viewer_->Close();
    const QString serverForm = ResolveNetWarePath(fileName);
    // The path in server form is preferred; a name that gives none is shown as it was passed.
    panels_[4]->setText(serverForm.isEmpty() ? fileName : serverForm);
    findText_.clear();
    const QLocale locale;
    // Zero is shown first and stays if the file can't be opened.
    panels_[3]->setText(QStringLiteral("Size: %1 KB").arg(locale.toString(0)));
    QString error;
    std::unique_ptr<TByteSource> source = OpenByteSource(fileName, &error);
    if (source) {
        // The size has to be read before the source is moved into the viewer, as the local pointer
        // is empty afterwards.
        const qint64 size = source->Size();
        viewer_->SetSource(std::move(source));
        // Rounded to whole kilobytes: 1700 bytes give 1.66 and show as 2, 400 bytes show as 0.
        panels_[3]->setText(QStringLiteral("Size: %1 KB").arg(locale.toString(double(size) / 1024.0, 'f', 0)));
        // A log shows its newest lines.
        viewer_->MoveToEnd();
    }
    // A file that cannot be opened leaves the view closed, as a missing
    // log is no failure.
    UpdateActions();
}

QString TFileViewForm::Text() const
{
    TByteSource* source = viewer_->Source();
    return source ? platform::codepages::fromOem(source->Read(0, source->Size())) : QString();
}

void TFileViewForm::ShowStatus(qint64 line, int column)
{
    // A line of zero or less blanks the panel, while the column is shown as it comes.
    panels_[1]->setText(line > 0 ? QString::number(line) : QString());
    panels_[2]->setText(QString::number(column));
}

QString TFileViewForm::StatusText(int panel) const
{
    return panel >= 0 && panel < 5 ? panels_[panel]->text() : QString();
}

void TFileViewForm::Search()
{
    if (!viewer_->Search(findText_, searchOptions_ & Backward, searchOptions_ & MatchCase, searchOptions_ & Global))
        ShowInfo(QStringLiteral("Search string '%1' not found").arg(findText_));
}

void TFileViewForm::FindText()
{
    TFindOptions options;
    // Only the last text is carried into the dialog; direction, case and scope start from the
    // defaults of TFindOptions.
    options.text = findText_;
    // Cancelling, or accepting an empty text, keeps the earlier text and options for Find Next.
    if (AskFind(options) && !options.text.isEmpty()) {
        findText_ = options.text;
        viewer_->setFocus();
        // A backward, case-sensitive search that is not global gives 1 | 2 | 4 = 7.
        searchOptions_ = Find | (options.backward ? Backward : 0) | (options.caseSensitive ? MatchCase : 0) |
                         (options.global ? Global : 0);
        Search();
    }
    UpdateActions();
}

void TFileViewForm::FindNext()
{
    // OpenFile empties the text, so Find Next does nothing until a new search is accepted. The
    // Global bit cleared below stays cleared until then: 13 becomes 5.
    if (findText_.isEmpty())
        return;
    // Find Next goes on from the match: never from the start again.
    searchOptions_ &= ~Global;
    Search();
}

QStringList TFileViewForm::PrintLines(bool selectionOnly) const
{
    QStringList lines;
    TByteSource* source = viewer_->Source();
    if (!source)
        return lines;
    // Whole lines: a long line wraps in print, it is never cut.
    auto line = [source](qint64 at) {
        // Line lengths are 64-bit but LineAt is given an int, so the length is capped first; a
        // plain cast of a huge line could turn negative.
        const qint64 length = std::min<qint64>(source->NextLineStart(at) - at, std::numeric_limits<int>::max());
        return platform::codepages::fromOem(source->LineAt(at, int(length)));
    };
    // Asking for the selection when there is none gives the whole file.
    if (!selectionOnly || !viewer_->HasSelection()) {
        for (qint64 at = 0; at < source->Size(); at = source->NextLineStart(at))
            lines << line(at);
        return lines;
    }
    const qint64 start = viewer_->SelectionStart();
    const qint64 end = viewer_->SelectionEnd();
    const qint64 first = source->LineStart(start);
    // The selection's end is exclusive. With lines starting at 0, 10 and 20, a selection from 3 to
    // 20 looks up byte 19 and ends with the line at 10; looking up 20 would add a line of which
    // nothing is selected. The max keeps an empty range from stepping back before start.
    const qint64 last = source->LineStart(std::max(start, end - 1));
    for (qint64 at = first;; at = source->NextLineStart(at)) {
        lines << line(at);
        // Tested after the append, so the first line is taken even when it is also the last; the
        // size test ends the loop at the end of the file.
        if (at >= last || at >= source->Size())
            break;
    }
    // The two numbers are byte offsets into the first and the last line: 3 and 10 in the case
    // above.
    return SelectionLines(lines, int(start - first), int(end - last));
}

void TFileViewForm::Print()
{
    if (!IsOpen())
        return;
    bool selectionOnly = false;
    // The question comes only when something is selected, and cancelling it cancels the print.
    if (viewer_->HasSelection() && !AskSelection(selectionOnly))
        return;
    PreviewTextLines(printTitle_.isEmpty() ? fileName_ : printTitle_, PrintLines(selectionOnly), viewer_->font(),
                     window());
}

void TFileViewForm::ClearFile()
{
    if (Confirm && !Confirm(QStringLiteral("Do you want to clear log file?")))
        return;
    if (BeforeClear && !BeforeClear())
        return;
    const QString name = fileName_;
    // The viewer must let go of the file before it is deleted, since an open handle can block
    // that.
    viewer_->Close();
    try {
        // Server paths go through the NetWare client calls and their error codes, all others
        // through QFile; failures of either kind that throw end in the one handler below.
        if (nwclient::IsServerPath(name)) {
            CheckNWError(QStringLiteral("Can't delete %1").arg(name), nwclient::DeleteServerFile(name));
            nwclient::WriteServerFile(name, QByteArray());
        } else {
            QFile file(name);
            if (!file.remove())
                throw Exception(file.errorString());
            QFile created(name);
            created.open(QIODevice::WriteOnly);
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Can't clear log file\r%1").arg(ExceptionMessage(e)));
    }
    // Runs after a failure too, so the view comes back with whatever file is there.
    OpenFile(name);
}

void TFileViewForm::UpdateActions()
{
    const bool open = IsOpen();
    acnClear_->setEnabled(open);
    acnPrint_->setEnabled(open);
    acnFind_->setEnabled(open);
    acnFindNext_->setEnabled(!findText_.isEmpty());
}

void TFileViewForm::hideEvent(QHideEvent* event)
{
    // The file is let go while the view is hidden.
    if (IsOpen()) {
        viewer_->Close();
        // Set only when a file was really open, so showing the form again doesn't open one that
        // was closed before.
        closedByHide_ = true;
    }
    QWidget::hideEvent(event);
}

void TFileViewForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (closedByHide_ && !fileName_.isEmpty()) {
        // Reset before reopening, so one hide leads to one reopening. As OpenFile does the work,
        // the view returns at the end of the file, with the find text cleared.
        closedByHide_ = false;
        OpenFile(fileName_);
    }
}

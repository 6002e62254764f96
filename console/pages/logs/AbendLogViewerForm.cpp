/*
 * Shows the abends found by a log analyzer as a list grouped by day, with the selected one in
 * detail on tabs below, and prints or exports either. SetAnalyzer hooks the form to the analyzer;
 * its records lead to SyncRows, which appends rows to listModel_ on the main thread. Moving in the
 * grid runs FocusChanged, which finds the abend by the number hidden in its row and hands it to
 * ShowAbend, which keeps it in current_. Print and Export work from current_ or listModel_. The
 * row helpers above the classes feed the tabs, the HTML page and the printed report alike.
 */
#include "console/pages/logs/AbendLogViewerForm.h"

#include "console/pages/logs/analyzer/AbendLog.h"
#include "foundation/Exception.h"
#include "foundation/Words.h"
#include "foundation/XMLWriter.h"
#include "ui/BusyCursor.h"
#include "ui/GridView.h"
#include "ui/report/ReportTableFeed.h"
#include "ui/report/preview/ReportPreview.h"
#include "platform/Registry.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Where TAbendSelectViewDlg keeps its last choice for the current user; the constructor reads it
// and the OK handler writes it.
const QString kSelectSection = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Print\\Abend");

// An invalid time gives an empty string, so a missing date shows as a blank cell.
QString DateTimeText(const QDateTime& time)
{
    return time.isValid() ? QLocale().toString(time, QLocale::ShortFormat) : QString();
}

// "Today", "Yesterday" or the date: the groups of the list.
QString DayText(const QDateTime& time)
{
    if (!time.isValid())
        return QStringLiteral("No date");
    // Counts calendar days, not hours: 23:50 last night is 1 day ago at 00:10 today. A date in the
    // future gives a negative count and falls through to the plain date.
    const qint64 days = time.date().daysTo(QDate::currentDate());
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    return QLocale().toString(time.date(), QLocale::ShortFormat);
}

// Register lines indented by four spaces are shown indented by two.
QString RegistersShown(const QString& registers)
{
    // remove() changes the string it is called on, hence the copy. Without the carriage returns,
    // text with CR LF line ends splits cleanly at LF.
    QStringList lines = QString(registers).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.startsWith(QLatin1String("    ")))
            line.remove(0, 2);
    return lines.join(QLatin1Char('\n'));
}

// Code lines indented by two, below an empty line.
QString CodeShown(const QString& instruction)
{
    // Splitting gives at least one line even for empty text, so an empty instruction comes back as
    // two blanks.
    QStringList lines = QString(instruction).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (QString& line : lines)
        line.prepend(QLatin1String("  "));
    // Puts an empty line on top only when the first line has text: "nop" becomes an empty line and
    // then "  nop", while text that already starts with a blank line gets no second one.
    // ExportAbendHtml counts on this first line when it cuts it off.
    if (!lines.isEmpty() && !lines.first().trimmed().isEmpty())
        lines.prepend(QString());
    return lines.join(QLatin1Char('\n'));
}

QString Escaped(const QString& text)
{
    return EscapeMarkup(text, TXmlEscaping::Strict);
}

// Escaped first, then the blanks and line ends made visible in HTML.
QString PreformattedHtml(const QString& text)
{
    // Only CR counts as a line end here and LF is dropped, so callers turn LF into CR first;
    // otherwise the lines would run together. Escaping has to come before the markup below is put
    // in, or the added tags and entities would be escaped too.
    QString html = EscapeMarkup(QString(text).remove(QLatin1Char('\n')), TXmlEscaping::KeepEntities);
    // Brings back any CR that was escaped as a character reference, so that it becomes a line
    // break below.
    html.replace(QLatin1String("&#13;"), QLatin1String("\r"));
    html.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    html.replace(QLatin1Char('\r'), QLatin1String("<BR>"));
    return html;
}

// The text goes in with the second arg(), after the size, so a "%1" inside the text is not taken
// for a placeholder.
QString Heading(int points, const QString& text)
{
    return QStringLiteral("<DIV style=\"font-family: Tahoma; font-size: %1pt; font-weight: bold;\">%2</DIV>")
        .arg(points)
        .arg(Escaped(text));
}

// Takes plain text and escapes each header and cell itself, so callers must not escape beforehand.
// An empty header leaves out the header row, as the table of abend properties does.
QString HtmlTable(const QStringList& header, const QList<QStringList>& rows)
{
    QString html = QStringLiteral("<TABLE class=\"grid\">");
    if (!header.isEmpty()) {
        html += QStringLiteral("<TR>");
        for (const QString& h : header)
            html += QStringLiteral("<TH>") + Escaped(h) + QStringLiteral("</TH>");
        html += QStringLiteral("</TR>");
    }
    for (const QStringList& row : rows) {
        html += QStringLiteral("<TR>");
        for (const QString& cell : row)
            html += QStringLiteral("<TD>") + Escaped(cell) + QStringLiteral("</TD>");
        html += QStringLiteral("</TR>");
    }
    return html + QStringLiteral("</TABLE>");
}

// Name and value pairs, two cells to a row; BuildAbendReport reads both cells of each row by
// position.
QList<QStringList> InfoRows(const TAbendData& a)
{
    return {{QStringLiteral("Date"), DateTimeText(a.DateTime)},
            {QStringLiteral("Server Name"), a.ServerName},
            {QStringLiteral("Description"), a.Description},
            {QStringLiteral("CPU"), QString::number(a.Cpu)},
            {QStringLiteral("Running NLM"), a.RunningNlm},
            {QStringLiteral("Thread Name"), a.ThreadName},
            {QStringLiteral("Thread Owner"), a.ThreadOwner},
            {QStringLiteral("Abend Number"), QString::number(a.AbendNumber)},
            {QStringLiteral("Additional Info"), a.AdditionalInfo}};
}

QList<QStringList> StackRows(const TAbendData& a)
{
    QList<QStringList> rows;
    for (const auto& entry : a.Stack)
        rows.append({entry.first, entry.second});
    return rows;
}

// The titles stand in the same order as the cells made by ModuleRows; change the two together.
const QStringList kModuleHeader = {QStringLiteral("Name"),       QStringLiteral("Description"),
                                   QStringLiteral("Version"),    QStringLiteral("Date"),
                                   QStringLiteral("Start Code"), QStringLiteral("Code Length"),
                                   QStringLiteral("Start Data"), QStringLiteral("Data Length")};

// Eight cells for each module. BuildAbendReport picks cells by position, so inserting or moving
// one here changes the printed line as well.
QList<QStringList> ModuleRows(const TAbendData& a)
{
    QList<QStringList> rows;
    for (const TNlmAbendData& m : a.Modules)
        rows.append({m.Name, m.Description, m.Version, DateTimeText(m.Date), TAbendLogViewerForm::HexValue(m.CodeAddress),
                     TAbendLogViewerForm::HexValue(m.CodeLength), TAbendLogViewerForm::HexValue(m.DataAddress),
                     TAbendLogViewerForm::HexValue(m.DataLength)});
    return rows;
}

QTreeWidget* MakeList(QWidget* parent, const QStringList& header)
{
    auto* view = new QTreeWidget(parent);
    view->setRootIsDecorated(false);
    view->setHeaderLabels(header);
    view->setAlternatingRowColors(true);
    view->header()->setSectionsMovable(false);
    return view;
}

} // namespace

// Starts with the choice stored at the last OK, or with the abend data if nothing is stored. When
// no abend is selected, that button is disabled and the list is checked whatever was stored.
TAbendSelectViewDlg::TAbendSelectViewDlg(const QString& caption, bool abendSelected, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    rbAbendData_ = new QRadioButton(QStringLiteral("Selected Abend Data"), this);
    rbAbendList_ = new QRadioButton(QStringLiteral("List of Abends"), this);
    layout->addWidget(rbAbendData_);
    layout->addWidget(rbAbendList_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The choice is stored on OK only; Cancel leaves the stored one as it was. A registry error is
    // swallowed, because remembering the choice matters less than carrying out the command.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        try {
            platform::RegistryKey::create(platform::RegRoot::CurrentUser, kSelectSection)
                .writeInteger(QStringLiteral("rbAbendData.Checked"), rbAbendData_->isChecked() ? 1 : 0);
        } catch (const platform::RegistryError&) {
        }
        // Stands after the try block, so the dialog closes with OK even when the choice could not
        // be stored.
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Stays true when the key or the value is missing or reading throws.
    bool data = true;
    try {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, kSelectSection))
            data = key->readInteger(QStringLiteral("rbAbendData.Checked"), 1) != 0;
    } catch (const platform::RegistryError&) {
    }
    rbAbendData_->setEnabled(abendSelected);
    (data && abendSelected ? rbAbendData_ : rbAbendList_)->setChecked(true);
}

// A disabled radio button can still be checked from code, so both states are tested.
bool TAbendSelectViewDlg::SelectedAbend() const
{
    return rbAbendData_->isEnabled() && rbAbendData_->isChecked();
}

TAbendLogViewerForm::TAbendLogViewerForm(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("TAbendLogViewerForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(splitter);

    // The labels follow the order of the column constants, and SyncRows adds its cells in that
    // same order. The last two columns are for the form's own use: Number is the abend's index in
    // the analyzer, Day the text to group by.
    listModel_ = new QStandardItemModel(0, ColumnCount, this);
    listModel_->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Description"),
                                           QStringLiteral("CPU"), QStringLiteral("Running NLM"),
                                           QStringLiteral("Thread Name"), QStringLiteral("Thread Owner"),
                                           QStringLiteral("Abend Number"), QStringLiteral("Number"),
                                           QStringLiteral("Day")});
    grid_ = new TGridView(splitter);
    grid_->SetSourceModel(listModel_);
    // Number and Day are hidden and also kept out of the column choice, so the user cannot bring
    // them up.
    grid_->SetColumnVisible(Number, false);
    grid_->SetColumnChoosable(Number, false);
    grid_->SetColumnVisible(Day, false);
    grid_->SetColumnChoosable(Day, false);
    grid_->SetGroupColumns({Day});
    grid_->SortBy(Date, Qt::DescendingOrder);
    grid_->header()->resizeSection(Date, 170);
    grid_->header()->resizeSection(Description, 300);
    // Connected after the model is set, because a Qt view gets a new selection model along with a
    // new model.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, &TAbendLogViewerForm::FocusChanged);

    pageControl_ = new QTabWidget(splitter);
    // The pages are made without a parent; addTab gives them to the tab widget, which then owns
    // them.
    auto* info = new QWidget;
    auto* infoLayout = new QVBoxLayout(info);
    lblDate_ = new QLabel(info);
    lblInfo_ = new QLabel(info);
    lblAdditionalInfo_ = new QLabel(info);
    lblAdditionalInfo_->setWordWrap(true);
    infoLayout->addWidget(lblDate_);
    infoLayout->addWidget(lblInfo_);
    infoLayout->addWidget(lblAdditionalInfo_);
    infoLayout->addStretch();
    pageControl_->addTab(info, QStringLiteral("Info"));
    const QFont fixed(QStringLiteral("Monospace"));
    memRegisters_ = new QPlainTextEdit;
    memRegisters_->setReadOnly(true);
    memRegisters_->setFont(fixed);
    pageControl_->addTab(memRegisters_, QStringLiteral("Registers"));
    memCode_ = new QPlainTextEdit;
    memCode_->setReadOnly(true);
    memCode_->setFont(fixed);
    pageControl_->addTab(memCode_, QStringLiteral("Code"));
    auto* stack = new QWidget;
    auto* stackLayout = new QVBoxLayout(stack);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    lblStackPointer_ = new QLabel(QStringLiteral("Stack Pointer: "), stack);
    lblStackLimit_ = new QLabel(QStringLiteral("Stack Info: "), stack);
    stackLayout->addWidget(lblStackPointer_);
    stackLayout->addWidget(lblStackLimit_);
    stackView_ = MakeList(stack, {QStringLiteral("Address"), QStringLiteral("Symbol")});
    stackLayout->addWidget(stackView_);
    pageControl_->addTab(stack, QStringLiteral("Stack"));
    auto* modules = new QWidget;
    auto* modulesLayout = new QVBoxLayout(modules);
    modulesLayout->setContentsMargins(0, 0, 0, 0);
    moduleView_ = MakeList(modules, kModuleHeader);
    modulesLayout->addWidget(moduleView_);
    moduleFooter_ = new QLabel(QStringLiteral("Count: 0"), modules);
    modulesLayout->addWidget(moduleFooter_);
    pageControl_->addTab(modules, QStringLiteral("Modules"));

    // Print and Export ask the user through these two members instead of opening dialogs
    // themselves, so replacing them changes how the questions are answered.
    RunSelectDialog = [](TAbendSelectViewDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
    AskHtmlFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export"), QString(),
                                            QStringLiteral("HTML files (*.htm *.html)"));
    };
    // Goes with each SyncRows call posted to the main thread and ties it to this form; the
    // destructor drops it.
    guard_ = PostGuard(this);
}

// The callbacks capture this, so they are taken off here while the analyzer still exists; owned_
// releases it only when the members are destroyed after this body. The guard goes first because
// posted calls carry it.
TAbendLogViewerForm::~TAbendLogViewerForm()
{
    guard_.Drop();
    if (analyzer_) {
        analyzer_->OnRecord = nullptr;
        analyzer_->OnStateChange = nullptr;
    }
}

// Both results point to the same form, which belongs to owner as its Qt parent.
void TAbendLogViewerForm::Create(QWidget* owner, QWidget*& control, ILogViewer*& viewer)
{
    auto* form = new TAbendLogViewerForm(owner);
    control = form;
    viewer = form;
}

// The form keeps ownership; the pointer is good only until SetAnalyzer replaces the analyzer or
// the form is destroyed.
TCommonLogAnalyzer* TAbendLogViewerForm::GetAnalyzer() const
{
    return owned_.get();
}

// Takes ownership of the analyzer and starts with an empty list. Null is allowed and detaches the
// form from its present analyzer. An analyzer of another type is refused with an exception before
// anything changes: the old one stays in use and the refused one is destroyed with the parameter.
void TAbendLogViewerForm::SetAnalyzer(std::unique_ptr<TCommonLogAnalyzer> analyzer)
{
    auto* abends = dynamic_cast<TAbendLogAnalyzer*>(analyzer.get());
    if (analyzer && !abends)
        throw Exception(QStringLiteral("Log Viewer does not support analyzer %1")
                            .arg(QString::fromLatin1(analyzer->ClassName())));
    if (analyzer.get() == owned_.get())
        return;
    // Has to come before the move below, which destroys the old analyzer and leaves analyzer_
    // pointing to nothing valid until it is set again.
    if (analyzer_) {
        analyzer_->OnRecord = nullptr;
        analyzer_->OnStateChange = nullptr;
    }
    owned_ = std::move(analyzer);
    // The same object as owned_, but with its real type, so the two must change together.
    analyzer_ = abends;
    // The numbers in the old rows are indexes into the old analyzer, so the rows go, and so does
    // the abend shown from it.
    listModel_->setRowCount(0);
    ShowAbend(nullptr);
    if (!analyzer_)
        return;
    // Both arrive on the analysis worker (the final state on the main
    // thread): the list is brought up to date on the main thread only.
    analyzer_->OnRecord = [this](TCommonLogAnalyzer&) {
        // Several posted calls may be waiting at once. The first adds every row there is by then,
        // and the later ones find nothing left to do.
        MainThreadDispatcher::Post(guard_, [this] { SyncRows(); });
    };
    analyzer_->OnStateChange = [this](TCommonLogAnalyzer& a) {
        // Picks up records that have no row yet when the analysis stops. A state reported on
        // another thread is ignored, because the model may be touched on the main thread only.
        if (a.GetState() != TCommonLogAnalyzer::Running && IsMainThread())
            SyncRows();
    };
}

// Appends just the abends that have no row yet, so it may be called at any time and any number of
// times on the main thread. Row i holds abend i: with 3 rows and 5 abends it adds 3 and 4. It
// never removes rows; Clear and SetAnalyzer do that.
void TAbendLogViewerForm::SyncRows()
{
    if (!analyzer_)
        return;
    const int count = analyzer_->AbendCount();
    for (int i = listModel_->rowCount(); i < count; ++i) {
        // Stopping at a missing abend, rather than skipping it, keeps rows and indexes in step;
        // the next call tries the same index again.
        const std::shared_ptr<const TAbendData> a = analyzer_->Abend(i);
        if (!a)
            break;
        QList<QStandardItem*> row;
        // The value is stored with its own type rather than as text, so dates and numbers can sort
        // by value, and BuildListReport can tell a date by its type.
        auto add = [&row](const QVariant& value) {
            auto* item = new QStandardItem;
            item->setData(value, Qt::DisplayRole);
            item->setEditable(false);
            row << item;
        };
        add(a->DateTime);
        add(a->Description);
        add(a->Cpu);
        add(a->RunningNlm);
        add(a->ThreadName);
        add(a->ThreadOwner);
        add(a->AbendNumber);
        // FocusChanged reads this index back to find the abend, whatever the sorting and grouping
        // of the grid.
        add(i);
        add(DayText(a->DateTime));
        listModel_->appendRow(row);
    }
}

void TAbendLogViewerForm::BeginUpdate()
{
    updating_ = true;
}

void TAbendLogViewerForm::EndUpdate()
{
    updating_ = false;
    // Catches up on records first, so that expandAll also opens the day groups that have just
    // appeared.
    SyncRows();
    grid_->expandAll();
}

void TAbendLogViewerForm::Clear()
{
    // The analyzer is emptied before the rows; a SyncRows that runs later then starts again from
    // row 0.
    if (analyzer_)
        analyzer_->Clear();
    listModel_->setRowCount(0);
    ShowAbend(nullptr);
}

void TAbendLogViewerForm::FocusChanged()
{
    // The grid sorts and groups, so its index is mapped back to a row of listModel_. An index
    // without a source row leaves abend null, and the tabs are emptied.
    const QModelIndex source = grid_->SourceIndexOf(grid_->currentIndex());
    std::shared_ptr<const TAbendData> abend;
    if (source.isValid() && analyzer_)
        abend = analyzer_->Abend(listModel_->index(source.row(), Number).data().toInt());
    ShowAbend(abend);
}

// Eight hex digits and a small "h": 0x1A2B gives "00001a2bh", toUpper makes it "00001A2BH", and
// the replace restores the suffix. H is not a hex digit, so only the suffix is affected.
QString TAbendLogViewerForm::HexValue(std::uint32_t value)
{
    return QStringLiteral("%1h").arg(value, 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("H"), QLatin1String("h"));
}

// Fills the tabs from the abend, or empties them for null. The shared pointer stays in current_,
// so the abend remains available for Print and Export even if the analyzer lets go of it.
void TAbendLogViewerForm::ShowAbend(std::shared_ptr<const TAbendData> abend)
{
    // Showing the same abend again would only rebuild the lists and lose their scroll position.
    // Null is let through every time, so the labels are reset even if nothing was shown.
    if (abend == current_ && abend)
        return;
    current_ = std::move(abend);
    stackView_->clear();
    moduleView_->clear();
    if (!current_) {
        lblDate_->clear();
        lblInfo_->clear();
        lblAdditionalInfo_->clear();
        memRegisters_->clear();
        memCode_->clear();
        lblStackPointer_->setText(QStringLiteral("Stack Pointer: "));
        lblStackLimit_->setText(QStringLiteral("Stack Info: "));
        moduleFooter_->setText(QStringLiteral("Count: 0"));
        return;
    }
    const TAbendData& a = *current_;
    lblDate_->setText(DateTimeText(a.DateTime));
    lblInfo_->setText(a.Description);
    lblAdditionalInfo_->setText(a.AdditionalInfo);
    memRegisters_->setPlainText(RegistersShown(a.Registers));
    memCode_->setPlainText(CodeShown(a.Instruction));
    lblStackPointer_->setText(QStringLiteral("Stack Pointer: %1").arg(a.StackPointer));
    lblStackLimit_->setText(QStringLiteral("Stack Info: %1").arg(a.StackLimit));
    // An item made with the tree as its parent adds itself to the tree and is owned by it; the
    // same holds for the modules below.
    for (const QStringList& row : StackRows(a))
        new QTreeWidgetItem(stackView_, row);
    for (const QStringList& row : ModuleRows(a))
        new QTreeWidgetItem(moduleView_, row);
    moduleFooter_->setText(QStringLiteral("Count: %1").arg(a.ModuleCount()));
}

// Reads the labels, so it gives what is on screen; with no abend shown, that is just the two line
// ends.
QString TAbendLogViewerForm::InfoText() const
{
    return lblDate_->text() + QLatin1Char('\n') + lblInfo_->text() + QLatin1Char('\n') + lblAdditionalInfo_->text();
}

QString TAbendLogViewerForm::RegistersText() const
{
    return memRegisters_->toPlainText();
}

QString TAbendLogViewerForm::CodeText() const
{
    return memCode_->toPlainText();
}

QString TAbendLogViewerForm::ModuleFooter() const
{
    return moduleFooter_->text();
}

// The server is the first part of the viewer's title, split at backslashes: "SRV1\SYS" gives
// "Exported from SRV1 at" and the present time. Without a server name the caption is empty, and
// ExportAbendHtml leaves it out.
QString TAbendLogViewerForm::ExportCaption() const
{
    QString title;
    if (onGetTitle_)
        onGetTitle_(const_cast<TAbendLogViewerForm*>(this), title);
    const QString server = ExtractWord(1, title, QStringLiteral("\\"));
    if (server.isEmpty())
        return {};
    return QStringLiteral("Exported from %1 at %2")
        .arg(server, QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
}

// Writes one abend as a single HTML page with its styles inside. Tags are closed in reverse order
// of opening, so each CloseTag must match the latest open one; the BR tags are opened with true
// and get no CloseTag.
void TAbendLogViewerForm::ExportAbendHtml(const QString& fileName, const TAbendData& a, const QString& caption) const
{
    TXMLProducer out;
    out.OpenTag(QStringLiteral("HTML"));
    out.OpenTag(QStringLiteral("HEAD"));
    out.AddElement(QStringLiteral("TITLE"), QStringLiteral("Abend Data"));
    // Given before the tag it belongs to: this is the type of the STYLE opened next.
    out.AddAttr(QStringLiteral("TYPE"), QStringLiteral("text/css"));
    out.OpenTag(QStringLiteral("STYLE"));
    out.AddText(QStringLiteral("TABLE.grid { border-collapse: collapse; font-family: Tahoma; font-size: 8pt; }"));
    out.AddText(QStringLiteral("TABLE.grid TD, TABLE.grid TH { border: 1px solid #ACA899; padding: 2px 4px; }"));
    out.CloseTag();
    out.CloseTag();
    out.OpenTag(QStringLiteral("BODY"));
    out.AddText(Heading(22, QStringLiteral("Abend Data")));
    out.OpenTag(QStringLiteral("BR"), true);
    out.AddText(HtmlTable({}, InfoRows(a)));
    out.OpenTag(QStringLiteral("BR"), true);
    const QString block = QStringLiteral("<DIV style=\"font-family: Courier New; font-size: 8pt; font-weight: normal;\">%1</DIV>");
    out.AddText(Heading(11, QStringLiteral("Registers")));
    // PreformattedHtml breaks lines at CR and drops LF, hence the replacement; the code below
    // needs it too.
    out.AddText(block.arg(PreformattedHtml(QString(RegistersShown(a.Registers)).replace(QLatin1Char('\n'), QLatin1Char('\r')))));
    out.OpenTag(QStringLiteral("BR"), true);
    out.AddText(Heading(11, QStringLiteral("Code")));
    QString code = CodeShown(a.Instruction);
    // Cuts off the blank first line, which the Code tab shows but the page does not need. Without
    // any line end indexOf gives -1, so mid starts at 0 and keeps the whole text.
    code = code.mid(code.indexOf(QLatin1Char('\n')) + 1);
    out.AddText(block.arg(PreformattedHtml(code.replace(QLatin1Char('\n'), QLatin1Char('\r')))));
    out.OpenTag(QStringLiteral("BR"), true);
    out.AddText(Heading(11, QStringLiteral("Stack")));
    out.AddText(HtmlTable({QStringLiteral("Address"), QStringLiteral("Symbol")}, StackRows(a)));
    out.OpenTag(QStringLiteral("BR"), true);
    out.AddText(Heading(11, QStringLiteral("Module List")));
    out.AddText(HtmlTable(kModuleHeader, ModuleRows(a)));
    if (!caption.isEmpty()) {
        out.OpenTag(QStringLiteral("BR"), true);
        out.AddText(Heading(11, caption));
    }
    out.CloseTag();
    out.CloseTag();
    out.SaveToFile(fileName);
}

// Copies six of the columns as text into a model of its own, so later changes to the list do not
// reach the report. The rows come in the order of listModel_, which is the analyzer's, not in the
// grid's sorting.
void TAbendLogViewerForm::BuildListReport(TReport& report)
{
    auto model = std::make_shared<QStandardItemModel>(0, 6);
    model->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Description"), QStringLiteral("CPU"),
                                      QStringLiteral("Running NLM"), QStringLiteral("Thread Name"),
                                      QStringLiteral("Abend Number")});
    for (int r = 0; r < listModel_->rowCount(); ++r) {
        QList<QStandardItem*> row;
        // These columns, the labels above and the widths given to BuildTable go together by
        // position.
        for (int c : {int(Date), int(Description), int(Cpu), int(RunningNlm), int(ThreadName), int(AbendNumber)}) {
            const QVariant value = listModel_->index(r, c).data();
            row << new QStandardItem(value.typeId() == QMetaType::QDateTime ? DateTimeText(value.toDateTime())
                                                                           : value.toString());
        }
        model->appendRow(row);
    }
    // The feed gets only a bare pointer to the model, so the report keeps both alive through
    // keepAlive for as long as it exists.
    auto feed = std::make_shared<TReportTableFeed>(model.get());
    report.title = QStringLiteral("Abend List");
    feed->BuildTable(report, {32, 70, 12, 30, 30, 20}, true);
    report.keepAlive.push_back(model);
    report.keepAlive.push_back(feed);
}

// Puts all parts of an abend into one table of two columns. A section starts with its name in the
// first column, and register and code lines follow with that column empty.
void TAbendLogViewerForm::BuildAbendReport(TReport& report, const TAbendData& a)
{
    auto model = std::make_shared<QStandardItemModel>(0, 2);
    model->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Value")});
    auto add = [&](const QString& item, const QString& value) {
        model->appendRow({new QStandardItem(item), new QStandardItem(value)});
    };
    for (const QStringList& row : InfoRows(a))
        add(row[0], row[1]);
    add(QString(), QString());
    add(QStringLiteral("Registers"), QStringLiteral("Stack Pointer: %1  Stack Limit: %2").arg(a.StackPointer, a.StackLimit));
    // Empty register lines are left out here, while the code below keeps its empty lines and is
    // printed without the indent of the Code tab.
    for (const QString& line : RegistersShown(a.Registers).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        add(QString(), line);
    add(QStringLiteral("Code:"), QString());
    for (const QString& line : QString(a.Instruction).remove(QLatin1Char('\r')).split(QLatin1Char('\n')))
        add(QString(), line);
    add(QStringLiteral("Stack"), QString());
    for (const QStringList& row : StackRows(a))
        add(row[0], row[1]);
    add(QStringLiteral("Module List"), QString());
    // Cell 0 is the module's name, 2 and 3 its version and date, 4 and 5 the start and length of
    // its code, 6 and 7 those of its data. The description in cell 1 is not printed.
    for (const QStringList& row : ModuleRows(a))
        add(row[0], QStringLiteral("%1 %2 Code %3 %4 Data %5 %6").arg(row[2], row[3], row[4], row[5], row[6], row[7]));
    auto feed = std::make_shared<TReportTableFeed>(model.get());
    report.title = QStringLiteral("Abend Data");
    // Code and module lines may be wider than the page: they wrap.
    feed->BuildTable(report, {40, 140}, true);
    report.keepAlive.push_back(model);
    report.keepAlive.push_back(feed);
}

void TAbendLogViewerForm::Print()
{
    TAbendSelectViewDlg dialog(QStringLiteral("Print"), current_ != nullptr, window());
    if (!RunSelectDialog(dialog))
        return;
    // Kept in a member because the preview is given a reference and the report must outlive this
    // call. Each new report replaces the one before.
    report_ = std::make_unique<TReport>();
    // current_ is tested again before it is dereferenced, as the answer comes from a dialog
    // handler that can be replaced.
    if (dialog.SelectedAbend() && current_)
        BuildAbendReport(*report_, *current_);
    else
        BuildListReport(*report_);
    TReportPreview::Open(*report_, window());
}

// A selected abend is written to an HTML file the user names; the list opens in the report
// preview, just as in Print.
void TAbendLogViewerForm::Export(QObject*, bool byMail)
{
    TAbendSelectViewDlg dialog(byMail ? QStringLiteral("Send") : QStringLiteral("Export"), current_ != nullptr, window());
    if (!RunSelectDialog(dialog))
        return;
    const QString caption = ExportCaption();
    if (dialog.SelectedAbend() && current_) {
        const QString file = AskHtmlFile();
        // An empty name means the user cancelled the file dialog.
        if (file.isEmpty())
            return;
        // Made only after the file dialog has closed, so the busy cursor covers just the writing
        // and ends with this block, even if saving throws.
        BusyCursor busy;
        ExportAbendHtml(file, *current_, caption);
        return;
    }
    report_ = std::make_unique<TReport>();
    BuildListReport(*report_);
    TReportPreview::Open(*report_, window());
}

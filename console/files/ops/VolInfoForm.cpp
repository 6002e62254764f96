/*
 * Builds a tabbed view of one volume's figures and fills it from a reading taken on a job server.
 * ShowVolume remembers the connection and path and starts the job; the worker reads into a local
 * TVolInfo and posts it by value to the main thread, where Fill writes the labels and rebuilds the
 * pies. The constructor registers labels and legend shapes by object name, and later code finds
 * them by those same names, so the spelling, including upper and lower case, has to agree in the
 * tables, the page rows and Fill. A legend shape owns its colour; the pies take theirs from the
 * shapes during Fill, which is why a colour change ends in a new reading.
 */
#include "console/files/ops/VolInfoForm.h"

#include "foundation/JobServer.h"
#include "foundation/MainThreadDispatcher.h"
#include "netware/DiskSizes.h"
#include "ui/Chart.h"
#include "ui/ColorStandardDlg.h"
#include "ui/ColorUtils.h"
#include "ui/ComponentState.h"
#include "console/widgets/DiskManForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

struct Feature {
    const char* name;
    std::uint32_t bit;
};
// The position in this table is the index HasFeature takes, and it also sets the order of the
// names in FeaturesText, so reordering or inserting entries changes both. Each bit is tested
// against TVolInfo::StatusFlags.
constexpr Feature Features[] = {{"Auditing", 0x8},    {"Compression", 0x2}, {"Migration", 0x4},
                                {"NSS", 0x80000000u}, {"Read-Only", 0x10},  {"Sub Allocation", 0x1}};

QString Count(std::int64_t value)
{
    return QLocale::system().toString(qlonglong(value));
}

// The volume sizes are counted in KB while the formatter takes bytes: 2048 becomes 2097152. The
// multiplication is done in 64 bits, so large volumes don't overflow.
QString KBytes(std::int64_t kb)
{
    return FormatDiskSize64(dsuAuto, kb * 1024);
}

// A legend shape: a coloured square that reports a left-button release.
class Shape : public QLabel {
public:
    // An empty callback makes a plain legend: no hand cursor, no hint, and clicks are ignored.
    Shape(QWidget* parent, std::function<void(const QPoint&)> clicked) : QLabel(parent), clicked_(std::move(clicked))
    {
        setFixedSize(14, 14);
        // Without this the label would not paint its palette's Window colour, and the square would
        // stay invisible.
        setAutoFillBackground(true);
        if (clicked_) {
            setCursor(Qt::PointingHandCursor);
            setToolTip(QStringLiteral("Click to change color "));
        }
    }
    // The colour is also the property "Brush", the form's stored state.
    void SetColor(const QColor& color)
    {
        // Palette and property are set together: the palette is what gets painted and what Color()
        // returns, the property is what is stored. Changing one alone would lose the colour at the
        // next save or restore.
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
        setProperty("Brush", int(QColorToColor(color)));
    }
    // After a restore: the stored "Brush" becomes the colour.
    void TakeBrush()
    {
        bool ok = false;
        const int brush = property("Brush").toInt(&ok);
        // A value that is no number, or that names a system colour, is not taken. The colour
        // already shown is then written back, so that "Brush" matches the palette again.
        if (ok && !IsSystemColor(TColor(brush)))
            SetColor(ColorToQColor(TColor(brush)));
        else
            SetColor(Color());
    }
    QColor Color() const { return palette().color(QPalette::Window); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The position is passed on in screen coordinates, because the colour dialog opened there
        // is a window of its own.
        if (clicked_ && event->button() == Qt::LeftButton)
            clicked_(event->globalPosition().toPoint());
    }

private:
    std::function<void(const QPoint&)> clicked_;
};

// The capacity shapes and their built-in colours, paled towards the
// button face as the window starts.
const QList<QPair<QString, QColor>> CapacityShapes = {
    {QStringLiteral("Sh_VolUnused"), Qt::green},     {QStringLiteral("Sh_VolPurgeable"), QColor(0, 255, 0)},
    {QStringLiteral("Sh_VolUsed"), QColor(0, 0, 128)}, {QStringLiteral("SH_VolCompressed"), Qt::blue},
    {QStringLiteral("SH_VolNotYetPurgeable"), Qt::yellow},
};

// Linked legends: which capacity colour each one carries.
const QList<QPair<QString, QString>> LinkedShapes = {
    {QStringLiteral("sh_DirEntriesAvail"), QStringLiteral("Sh_VolUnused")},
    {QStringLiteral("sh_DirEntriesUsed"), QStringLiteral("Sh_VolUsed")},
    {QStringLiteral("sh_DataFile"), QStringLiteral("Sh_VolUsed")},
    {QStringLiteral("sh_FIlesCompressed"), QStringLiteral("SH_VolCompressed")},
    {QStringLiteral("sh_FilesErased"), QStringLiteral("Sh_VolPurgeable")},
};

// Every shape's colour and the active page, in "Disk Manager\VolInfo".
const QStringList StoredProperties = {
    QStringLiteral("sh_DataFile.Brush"),         QStringLiteral("sh_DirEntriesAvail.Brush"),
    QStringLiteral("sh_DirEntriesUsed.Brush"),   QStringLiteral("sh_FIlesCompressed.Brush"),
    QStringLiteral("sh_FilesErased.Brush"),      QStringLiteral("SH_VolCompressed.Brush"),
    QStringLiteral("SH_VolNotYetPurgeable.Brush"), QStringLiteral("Sh_VolPurgeable.Brush"),
    QStringLiteral("Sh_VolUnused.Brush"),        QStringLiteral("Sh_VolUsed.Brush"),
    QStringLiteral("InfoPages.ActivePage"),
};

// Averages each channel with integer division: (0, 0, 128) mixed with a face of (240, 240, 240)
// gives (120, 120, 184).
QColor Mix(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

} // namespace

// With 40 compressed from 100, and 300 uncompressed, fileSaving is 100 - 40 = 60 and volumeShare
// is 40 / (300 + 100) = 10.
void VolumeCompressionRatios(const TVolInfo& info, int& fileSaving, int& volumeShare)
{
    fileSaving = 0;
    volumeShare = 0;
    // Guards the division below; a volume without compressed files reports 0 for both figures, not
    // a saving of 100.
    if (info.PreCompressed == 0)
        return;
    // Ties go to the even number.
    fileSaving = 100 - int(std::nearbyint(double(info.Compressed) / double(info.PreCompressed) * 100.0));
    // The divisor is the data at its unpacked size: files never compressed plus the compressed
    // ones as they were before.
    volumeShare = int(std::nearbyint(double(info.Compressed) / double(info.Uncompressed + info.PreCompressed) * 100.0));
}

TVolInfoForm::TVolInfoForm(std::shared_ptr<TJobSrv> server, QWidget* parent, bool asDialog)
    : QWidget(parent), server_(std::move(server)), pages_(new QTabWidget(this)), capacityPie_(new TChart(this)),
      entriesPie_(new TChart(this)), filesPie_(new TChart(this)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("VolInfoForm"));
    setProperty("helpContext", 62020);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QGridLayout;
    const QList<QPair<QString, QString>> heads = {
        {QStringLiteral("Volume:"), QStringLiteral("lbl_Name")},
        {QStringLiteral("NDS object name:"), QStringLiteral("lbl_VolID")},
        {QStringLiteral("Volume number:"), QStringLiteral("lbl_VolNum")},
        {QStringLiteral("Block size:"), QStringLiteral("lbl_VolBlockSize")},
        {QStringLiteral("Volume compressed:"), QStringLiteral("lbl_AvgVolCF")},
        {QStringLiteral("Avg file compression:"), QStringLiteral("lbl_AvgCF")},
        {QStringLiteral("Installed name spaces:"), QStringLiteral("lbl_NameSpaces")},
        {QStringLiteral("Installed features:"), QStringLiteral("lbl_Features")},
    };
    for (const auto& [caption, name] : heads) {
        auto* value = new QLabel(this);
        value->setObjectName(name);
        // Taken once before anything is added, since adding the caption already raises rowCount()
        // and the value would land one row lower.
        const int row = left->rowCount();
        left->addWidget(new QLabel(caption, this), row, 0);
        left->addWidget(value, row, 1);
        labels_.insert(name, value);
    }
    // Placeholder until the first Fill replaces it with the volume name, or with nothing when the
    // reading failed.
    labels_[QStringLiteral("lbl_Name")]->setText(QStringLiteral("Retrieving Information..."));
    labels_[QStringLiteral("lbl_AvgVolCF")]->setToolTip(QStringLiteral("Volume compression ratio"));
    labels_[QStringLiteral("lbl_AvgCF")]->setToolTip(QStringLiteral("Average file compression ratio"));
    auto* leftBox = new QVBoxLayout;
    leftBox->addLayout(left);
    // Only a disk manager page as owner manages restrictions (the page hides
    // the button again for Linux servers).
    manageRestrictions_ = new QPushButton(QStringLiteral("Manage Volume Restrictions"), this);
    manageRestrictions_->setObjectName(QStringLiteral("btnManageVolRestr"));
    manageRestrictions_->setVisible(OwnerPage() != nullptr);
    connect(manageRestrictions_, &QPushButton::clicked, this, [this] {
        // The owner is looked up again at each click instead of being kept, so no pointer to a
        // page can go stale here.
        if (IDiskManForm* page = OwnerPage())
            page->ManageVolRestrictions();
    });
    leftBox->addWidget(manageRestrictions_);
    leftBox->addStretch();
    if (asDialog) {
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        close->setObjectName(QStringLiteral("btnClose"));
        // Closes the top-level window around the form, which need not be the form itself.
        connect(close, &QPushButton::clicked, this, [this] { window()->close(); });
        leftBox->addWidget(close);
    }
    layout->addLayout(leftBox);
    layout->addWidget(pages_, 1);

    // The shapes' built-in colours are mixed with this one, so the starting colours depend on the
    // current palette.
    const QColor face = palette().color(QPalette::Button);
    struct Row {
        const char* caption;
        const char* value;
        const char* shape; // "" none
        const char* hint = ""; // of caption and value; "" none
    };
    // Builds one tab: the pie on top, below it a grid of shape, caption and value. Fill relies on
    // two things done here: the pie gets its series 0, and every value label is entered in
    // labels_.
    auto addPage = [&](const QString& name, const QString& title, TChart* pie, const QList<Row>& rows) {
        auto* page = new QWidget(pages_);
        page->setObjectName(name);
        auto* box = new QVBoxLayout(page);
        pie->AddSeries(TSeriesKind::skPie);
        pie->setMinimumSize(200, 160);
        box->addWidget(pie, 1);
        auto* grid = new QGridLayout;
        for (const Row& r : rows) {
            const int row = grid->rowCount();
            // Tests the first character, so "no shape" has to be an empty string and not a null
            // pointer; the same goes for the hint.
            if (*r.shape) {
                bool capacity = false;
                QColor color = Qt::gray;
                // Being listed in CapacityShapes makes a shape clickable and gives it its built-in
                // colour. Other shapes start grey and get their colour from SyncLegendColors once
                // all pages exist.
                for (const auto& [name, builtIn] : CapacityShapes)
                    if (name == QLatin1String(r.shape)) {
                        capacity = true;
                        // The compressed colour is the exception that is used at full strength.
                        color = name == QLatin1String("SH_VolCompressed") ? builtIn : Mix(builtIn, face);
                    }
                grid->addWidget(AddShape(page, QString::fromLatin1(r.shape), color, capacity), row, 0);
            }
            auto* caption = new QLabel(QString::fromLatin1(r.caption), page);
            grid->addWidget(caption, row, 1);
            auto* value = new QLabel(page);
            value->setObjectName(QString::fromLatin1(r.value));
            if (*r.hint) {
                caption->setToolTip(QString::fromLatin1(r.hint));
                value->setToolTip(QString::fromLatin1(r.hint));
            }
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->addWidget(value, row, 2);
            // Fill uses labels_[name] without a null check for several labels, and QMap's
            // operator[] would add a null pointer for an unknown name. A label renamed here has to
            // be renamed there too.
            labels_.insert(value->objectName(), value);
        }
        box->addLayout(grid);
        pages_->addTab(page, title);
    };
    addPage(QStringLiteral("CapacityPage"), QStringLiteral("&Capacity"), capacityPie_,
            {{"Total:", "lbl_VolTotal", ""},
             {"Free:", "lbl_VolUnused", "Sh_VolUnused", "Total of available disk space"},
             {"Salvageable:", "lbl_VolPurgeable", "Sh_VolPurgeable", "The space occupied by salvageable files"},
             {"Available:", "lbl_TotalAvail", ""},
             {"Uncompressed:", "lbl_VolUsed", "Sh_VolUsed", "Total of space used by the other files"},
             {"Compressed:", "lbl_VolCompressed", "SH_VolCompressed", "The space occupied by compressed files"},
             {"Reserved:", "lbl_VolNotYetPurgeable", "SH_VolNotYetPurgeable",
              "The space reserved for system information like: FAT, directory entries, sub allocation blocks"},
             {"Used:", "lbl_TotalUsed", ""}});
    addPage(QStringLiteral("DirEntriesPage"), QStringLiteral("Directory &Entries"), entriesPie_,
            {{"Total:", "lbl_VolTotalDirEntries", ""},
             {"Available:", "lbl_VolAvailDirEntries", "sh_DirEntriesAvail"},
             {"Used:", "lbl_VolUsedDirEntries", "sh_DirEntriesUsed"}});
    addPage(QStringLiteral("FilesPage"), QStringLiteral("F&iles"), filesPie_,
            {{"Total:", "lbl_TotalFiles", ""},
             {"Uncompressed:", "lbl_DataFiles", "sh_DataFile"},
             {"Compressed:", "lbl_CompFiles", "sh_FIlesCompressed", "The number of compressed files"},
             {"Erased:", "lbl_DeletedFiles", "sh_FilesErased", "The number of files that can be salvaged"},
             {"No compressible:", "lbl_NonCompFiles", ""},
             {"Migrated:", "lbl_MigratedFiles", "", "The number of migrated files"}});
    // Can only run after the last addPage: the linked shapes on the second and third page copy
    // from shapes on the first.
    SyncLegendColors();

    // Stored colours replace the paled built-in ones; the linked legends
    // follow the capacity colours whatever they stored.
    pages_->setObjectName(QStringLiteral("InfoPages"));
    // The page is kept by object name instead of tab index, so a stored choice still fits if the
    // tabs are reordered. The property is only a copy and is brought up to date just before each
    // save.
    pages_->setProperty("ActivePage", pages_->currentWidget()->objectName());
    state_->SetSection(QStringLiteral("Disk Manager\\VolInfo"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetStoredProperties(StoredProperties);
    connect(state_, &TxOvcComponentState::beforeSaveState, this,
            [this] { pages_->setProperty("ActivePage", pages_->currentWidget()->objectName()); });
    // Both handlers are connected before RestoreState below, so that the restore made here already
    // reaches this one. All shapes take their stored colour first; only then are the linked ones
    // overwritten from the capacity shapes.
    connect(state_, &TxOvcComponentState::restoredState, this, [this] {
        for (QWidget* shape : std::as_const(shapes_))
            static_cast<Shape*>(shape)->TakeBrush();
        SyncLegendColors();
        const QString active = pages_->property("ActivePage").toString();
        // A stored name that matches no page leaves the current tab as it is.
        for (int i = 0; i < pages_->count(); ++i)
            if (pages_->widget(i)->objectName() == active)
                pages_->setCurrentIndex(i);
    });
    state_->RestoreState();
}

// Walks up from the parent and returns the nearest ancestor that implements the interface, or null
// when there is none. The form itself is not considered.
IDiskManForm* TVolInfoForm::OwnerPage() const
{
    for (QWidget* owner = parentWidget(); owner; owner = owner->parentWidget())
        if (auto* page = dynamic_cast<IDiskManForm*>(owner))
            return page;
    return nullptr;
}

TVolInfoForm::~TVolInfoForm()
{
    // Saved first, while the shapes and the tab widget still exist; as child widgets they are
    // deleted by the base class after this body. Then posts still waiting for this window are
    // dropped, so that no late Fill runs on a destroyed form.
    state_->SaveState();
    PostGuard(this).Drop();
    if (job_)
        job_->Close();
}

// The one place that fills shapes_, and it puts in Shape objects only. The static_casts from
// QWidget elsewhere depend on that; the map holds QWidget pointers because Shape is local to this
// source.
QWidget* TVolInfoForm::AddShape(QWidget* page, const QString& name, const QColor& color, bool clickable)
{
    std::function<void(const QPoint&)> clicked;
    if (clickable)
        clicked = [this, name](const QPoint& at) { PickColor(name, at); };
    auto* shape = new Shape(page, clicked);
    shape->setObjectName(name);
    shape->SetColor(color);
    shapes_.insert(name, shape);
    return shape;
}

// An unknown name gives an invalid QColor, not a default colour.
QColor TVolInfoForm::ShapeColor(const QString& shape) const
{
    auto* s = static_cast<Shape*>(shapes_.value(shape));
    return s ? s->Color() : QColor();
}

// Copies one way, from capacity shape to linked legend. Call it after any change to a capacity
// colour, or the other two pages show the old one.
void TVolInfoForm::SyncLegendColors()
{
    for (const auto& [linked, capacity] : LinkedShapes)
        if (auto* s = static_cast<Shape*>(shapes_.value(linked)))
            s->SetColor(ShapeColor(capacity));
}

void TVolInfoForm::SetShapeColor(const QString& shape, const QColor& color)
{
    auto* s = static_cast<Shape*>(shapes_.value(shape));
    if (!s)
        return;
    s->SetColor(color);
    SyncLegendColors();
    // The slices get their colours only when Fill adds them, so the same volume is read again to
    // recolour the pies.
    ShowVolume(ref_, path_);
}

void TVolInfoForm::PickColor(const QString& shape, const QPoint& at)
{
    // The dialog is modeless and deletes itself on closing. Its start colour is set before the
    // signal is connected, so opening it does not count as a change; after that each colorChanged
    // is applied at once, without waiting for a confirmation.
    auto* dlg = new TColorStandardDlg(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->SetColor(QColorToColor(ShapeColor(shape)));
    dlg->move(at);
    connect(dlg, &TColorStandardDlg::colorChanged, this, [this, dlg, shape] {
        SetShapeColor(shape, QColor(QRgb(0xFF000000u | dlg->Color())));
    });
    dlg->show();
}

QLabel* TVolInfoForm::ValueLabel(const QString& name) const
{
    return labels_.value(name);
}

// Names without a label are ignored here, unlike the direct labels_[...] calls.
void TVolInfoForm::SetText(const QString& label, const QString& text)
{
    // The docked window is refreshed often: only changes are written.
    QLabel* l = labels_.value(label);
    if (l && l->text() != text)
        l->setText(text);
}

void TVolInfoForm::ShowVolume(ConnRef ref, const QString& path)
{
    // Tested before anything is remembered: a call to a hidden or disabled window leaves ref_ and
    // path_ as they were.
    if (!isEnabled() || !isVisible())
        return;
    ref_ = ref;
    path_ = path;
    if (!server_)
        return;
    // One job is created at the first reading and reused. Its handler is replaced below only while
    // the job is not processing, so a running reading keeps the handler it started with.
    if (!job_) {
        job_ = TJob::Create<TJob>(QStringLiteral("VolInfo"));
    }
    if (job_->GetProcessing())
        return; // the running reading shows the window's newest state soon
    // Made here on the main thread, so the worker's post can be dropped
    // when the window has gone.
    PostGuard guard(this);
    // Connection and path are captured by value, so the worker never reads members that the main
    // thread may change. The form's pointer is only passed through to the posted call.
    job_->SetOnExecute([ref, path, guard, self = this](TJob&) {
        // The volume is the part before the first colon: "SYS:PUBLIC" gives "SYS". An empty name
        // skips the reading and counts as failed.
        const QString volume = path.contains(u':') ? path.section(u':', 0, 0) : QString();
        TVolInfo reading;
        bool ok = false;
        try {
            // A false result and a thrown std::exception end the same way, as a Fill with ok
            // false, so the window hears about failures too.
            ok = !volume.isEmpty() && GetVolumeInfoByRef(ref, volume, reading);
        } catch (const std::exception&) {
            ok = false;
        }
        // The reading travels by value; the window is not touched here.
        MainThreadDispatcher::Post(guard, [self, ok, reading] { self->Fill(ok, reading); });
    });
    job_->Start(server_);
}

void TVolInfoForm::Stop()
{
    // Disabling comes first, because ShowVolume tests isEnabled(): no new reading can start while
    // the old one is being cancelled.
    setEnabled(false);
    if (job_)
        job_->Cancel(true);
}

// Answers from the last successful reading, not from the volume as it is now. The range check
// keeps a wrong index from reading past the table.
bool TVolInfoForm::HasFeature(int index) const
{
    if (!last_.ExtendedInfo || index < 0 || index >= int(std::size(Features)))
        return false;
    return last_.StatusFlags & Features[index].bit;
}

// Each name is followed by a comma, the last one too: StatusFlags 0x3 gives "Compression,Sub
// Allocation,".
QString TVolInfoForm::FeaturesText() const
{
    QString text;
    for (int i = 0; i < int(std::size(Features)); ++i)
        if (HasFeature(i))
            text += QLatin1String(Features[i].name) + u',';
    return text;
}

// Same form as FeaturesText, but independent of the extended information. The position in
// NameSpaceNames is the number passed to HasNameSpace.
QString TVolInfoForm::NameSpacesText() const
{
    QString text;
    for (int i = 0; i < int(NameSpaceNames.size()); ++i)
        if (last_.HasNameSpace(i))
            text += QLatin1String(NameSpaceNames[std::size_t(i)]) + u',';
    return text;
}

void TVolInfoForm::Fill(bool ok, const TVolInfo& r)
{
    // On failure only the name is cleared. The other labels, the pies and last_ keep the previous
    // reading, so LastReading() should be judged together with ReadOK(). Filled is emitted in
    // either case, so listeners don't wait in vain.
    readOK_ = ok;
    if (!ok) {
        labels_[QStringLiteral("lbl_Name")]->setText(QString());
        Q_EMIT Filled();
        return;
    }
    // Has to come before the texts below: FeaturesText and NameSpacesText work from last_, not
    // from the parameter.
    last_ = r;
    auto color = [this](const char* shape) { return QColorToColor(ShapeColor(QString::fromLatin1(shape))); };
    TChartSeries* cap = capacityPie_->Series(0);
    cap->Clear();
    // The free slice is always there, even of size 0.
    cap->Add(double(r.Free) / 1024, QStringLiteral("Free"), color("Sh_VolUnused"));
    // All capacity slices are divided by 1024 like the free one, from KB to MB, so they share one
    // scale. Parts of size 0 get no slice.
    const struct {
        std::int64_t value;
        const char* label;
        const char* shape;
    } slices[] = {{r.Uncompressed, "Uncompressed", "Sh_VolUsed"},
                  {r.Compressed, "Compressed", "SH_VolCompressed"},
                  {r.Reserved, "Reserved", "SH_VolNotYetPurgeable"},
                  {r.Salvageable, "Salvageable", "Sh_VolPurgeable"}};
    for (const auto& s : slices)
        if (s.value > 0)
            cap->Add(double(s.value) / 1024, QString::fromLatin1(s.label), color(s.shape));

    TChartSeries* entries = entriesPie_->Series(0);
    entries->Clear();
    if (r.AvailableDirEntries > 0)
        entries->Add(r.AvailableDirEntries, QStringLiteral("Available"), color("Sh_VolUnused"));
    // Compared before subtracting, so the slice's size is always positive: 1000 entries with 300
    // available give a used slice of 700.
    if (r.TotalDirEntries > r.AvailableDirEntries)
        entries->Add(r.TotalDirEntries - r.AvailableDirEntries, QStringLiteral("Used"), color("Sh_VolUsed"));
    SetText(QStringLiteral("lbl_VolTotalDirEntries"), Count(r.TotalDirEntries));
    SetText(QStringLiteral("lbl_VolAvailDirEntries"), Count(r.AvailableDirEntries));
    SetText(QStringLiteral("lbl_VolUsedDirEntries"), Count(std::int64_t(r.TotalDirEntries) - r.AvailableDirEntries));

    SetText(QStringLiteral("lbl_Features"), FeaturesText());
    SetText(QStringLiteral("lbl_NameSpaces"), NameSpacesText());

    const bool extended = r.ExtendedInfo;
    for (const char* name : {"lbl_VolCompressed", "lbl_VolID", "lbl_TotalFiles", "lbl_DataFiles", "lbl_CompFiles",
                             "lbl_DeletedFiles", "lbl_NonCompFiles", "lbl_MigratedFiles", "lbl_AvgCF", "lbl_AvgVolCF"})
        labels_[QString::fromLatin1(name)]->setEnabled(extended);
    // Index 2 is the Files page, by the order of the addPage calls. Its pie is cleared in any
    // case, so without extended information it stays empty.
    pages_->widget(2)->setEnabled(extended);
    TChartSeries* files = filesPie_->Series(0);
    files->Clear();

    SetText(QStringLiteral("lbl_Name"), path_.contains(u':') ? path_.section(u':', 0, 0) : QString());
    SetText(QStringLiteral("lbl_VolTotal"), KBytes(r.Total));
    SetText(QStringLiteral("lbl_VolUnused"), KBytes(r.Free));
    SetText(QStringLiteral("lbl_VolUsed"), KBytes(r.Uncompressed));
    // Salvageable space counts as available, not as used: 500 KB free and 200 KB salvageable show
    // as 700 KB. The used total therefore adds up the other three parts only.
    SetText(QStringLiteral("lbl_TotalAvail"), KBytes(r.Free + r.Salvageable));
    SetText(QStringLiteral("lbl_TotalUsed"), KBytes(r.Uncompressed + r.Compressed + r.Reserved));
    if (extended) {
        SetText(QStringLiteral("lbl_VolCompressed"), KBytes(r.Compressed));
        SetText(QStringLiteral("lbl_VolID"), r.ObjectName);
        int fileSaving = 0, volumeShare = 0;
        VolumeCompressionRatios(r, fileSaving, volumeShare);
        SetText(QStringLiteral("lbl_AvgCF"), QStringLiteral("%1 %").arg(fileSaving));
        SetText(QStringLiteral("lbl_AvgVolCF"), QStringLiteral("%1 %").arg(volumeShare));
        // TotalFiles is shown below as the uncompressed files alone, so the total adds the other
        // groups to it: 1000 + 50 erased + 10 migrated + 200 compressed gives 1260. The not
        // compressible files are not added. The cast on the first term makes the whole sum 64-bit.
        SetText(QStringLiteral("lbl_TotalFiles"),
                Count(std::int64_t(r.TotalFiles) + r.ErasedFiles + r.MigratedFiles + r.CompressedFiles));
        SetText(QStringLiteral("lbl_DataFiles"), Count(r.TotalFiles));
        SetText(QStringLiteral("lbl_CompFiles"), Count(r.CompressedFiles));
        SetText(QStringLiteral("lbl_DeletedFiles"), Count(r.ErasedFiles));
        SetText(QStringLiteral("lbl_NonCompFiles"), Count(r.NotCompressibleFiles));
        SetText(QStringLiteral("lbl_MigratedFiles"), Count(r.MigratedFiles));
        // Added even when the count is 0, unlike the two slices after it. Migrated files have a
        // label but no slice.
        files->Add(r.TotalFiles, QStringLiteral("Uncompressed"), color("Sh_VolUsed"));
        if (r.CompressedFiles > 0)
            files->Add(r.CompressedFiles, QStringLiteral("Compressed"), color("SH_VolCompressed"));
        if (r.ErasedFiles > 0)
            files->Add(r.ErasedFiles, QStringLiteral("Erased"), color("Sh_VolPurgeable"));
    } else {
        // Resets these three so that an earlier volume's object name and ratios don't remain; the
        // labels were greyed above.
        SetText(QStringLiteral("lbl_VolID"), QString());
        SetText(QStringLiteral("lbl_AvgCF"), QStringLiteral("0 %"));
        SetText(QStringLiteral("lbl_AvgVolCF"), QStringLiteral("0 %"));
    }
    SetText(QStringLiteral("lbl_VolPurgeable"), KBytes(r.Salvageable));
    SetText(QStringLiteral("lbl_VolNotYetPurgeable"), KBytes(r.Reserved));
    SetText(QStringLiteral("lbl_VolNum"), QString::number(r.VolumeNumber));
    SetText(QStringLiteral("lbl_VolBlockSize"), Count(r.BlockSize) + QStringLiteral(" KB"));
    // Emitted last, so a receiver finds labels, pies and LastReading() all from the same reading.
    Q_EMIT Filled();
}

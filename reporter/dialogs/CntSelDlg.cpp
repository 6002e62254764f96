/*
 * Lets the user pick counters of one object and turns the picks into path strings. The whole name
 * list is read once, in the constructor, into all_, and the counter source is not used after that.
 * Each change of object runs ObjectChosen, which refills both lists from all_ and then has
 * UpdateEnabling settle which instance controls are usable. GetSelectedCounters reads the widgets
 * when called, so its answer follows the current selection.
 */
#include "reporter/dialogs/CntSelDlg.h"

#include "trendcommon/LocalAtlasBase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

const QString PerSecond = QStringLiteral("/sec");

class TMonitorCounterList : public ICounterList {
public:
    explicit TMonitorCounterList(std::shared_ptr<IRemoteClient> client) : atlas_(std::move(client)) {}
    bool ListAllCounters(QStringList& names) override { return atlas_.ListAllCounters(names); }

private:
    TLocalAtlasBase atlas_;
};

// A counter name split into its parts; the "/sec" ending is the flag.
struct TCounterName {
    QString object, counter, instance;
    bool perSecond = false;
};

// The ending is removed before the split, since it follows the last field: "Disk|Reads|C:/sec"
// gives object Disk, counter Reads, instance C: and the flag. Missing fields come out empty,
// because value() returns an empty string past the end.
TCounterName SplitCounterName(const QString& name)
{
    TCounterName parts;
    QString plain = name;
    if (plain.endsWith(PerSecond, Qt::CaseInsensitive)) {
        parts.perSecond = true;
        plain.chop(PerSecond.size());
    }
    const QStringList fields = plain.split(QLatin1Char('|'));
    parts.object = fields.value(0);
    parts.counter = fields.value(1);
    // Only the first two bars separate fields; "A|B|C|D" gives the instance "C|D".
    parts.instance = fields.mid(2).join(QLatin1Char('|'));
    return parts;
}

void AddOnce(QListWidget* list, const QString& text)
{
    if (list->findItems(text, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty())
        list->addItem(text);
}

QStringList SelectedTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            texts << list->item(i)->text();
    return texts;
}

} // namespace

std::unique_ptr<ICounterList> MonitorCounterList(std::shared_ptr<IRemoteClient> client)
{
    return std::make_unique<TMonitorCounterList>(std::move(client));
}

TCntSelDlg::TCntSelDlg(QWidget* parent, std::unique_ptr<ICounterList> counters) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Counters"));
    setProperty("helpContext", HelpContext);
    auto* layout = new QGridLayout(this);
    objects_ = new QComboBox(this);
    objects_->setObjectName(QStringLiteral("cbxObject"));
    counters_ = new QListWidget(this);
    counters_->setObjectName(QStringLiteral("cbxCounter"));
    counters_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    instances_ = new QListWidget(this);
    instances_->setObjectName(QStringLiteral("cbxInstace"));
    instances_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    allInstances_ = new QCheckBox(QStringLiteral("Include all object instances"), this);
    allInstances_->setObjectName(QStringLiteral("chbAllInstances"));
    function_ = new QComboBox(this);
    function_->setObjectName(QStringLiteral("cbxFunction"));
    // GetFunction returns the position in this list, so reordering the entries changes its
    // meaning.
    function_->addItems({QStringLiteral("Average"), QStringLiteral("Minimum"), QStringLiteral("Maximum")});
    scale_ = new QComboBox(this);
    scale_->setObjectName(QStringLiteral("cbxScale"));
    // GetScale works from positions: the powers of ten must start at index 0 without gaps, and the
    // three binary units must stay last in this order.
    scale_->addItems({QStringLiteral("x1"), QStringLiteral("x0.1"), QStringLiteral("x0.01"), QStringLiteral("x0.001"),
                      QStringLiteral("x0.0001"), QStringLiteral("x0.00001"), QStringLiteral("x0.000001"),
                      QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB")});

    const auto labelled = [this](const QString& caption, QWidget* buddy) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(buddy);
        return label;
    };
    layout->addWidget(labelled(QStringLiteral("&Object:"), objects_), 0, 0);
    layout->addWidget(objects_, 1, 0, 1, 2);
    layout->addWidget(labelled(QStringLiteral("&Counter:"), counters_), 2, 0);
    instancesLabel_ = labelled(QStringLiteral("&Instance:"), instances_);
    layout->addWidget(instancesLabel_, 2, 1);
    layout->addWidget(counters_, 3, 0);
    layout->addWidget(instances_, 3, 1);
    layout->addWidget(allInstances_, 4, 1);
    layout->addWidget(labelled(QStringLiteral("&Function:"), function_), 5, 0);
    layout->addWidget(labelled(QStringLiteral("&Scale:"), scale_), 5, 1);
    layout->addWidget(function_, 6, 0);
    layout->addWidget(scale_, 6, 1);
    auto* buttons = new QDialogButtonBox(this);
    add_ = buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::ActionRole);
    add_->setObjectName(QStringLiteral("btnAdd"));
    add_->setDefault(true);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    layout->addWidget(buttons, 7, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(add_, &QPushButton::clicked, this, &TCntSelDlg::added);
    connect(counters_, &QListWidget::itemDoubleClicked, this, [this] {
        if (add_->isEnabled())
            Q_EMIT added();
    });
    connect(objects_, &QComboBox::currentIndexChanged, this, &TCntSelDlg::ObjectChosen);
    connect(allInstances_, &QCheckBox::toggled, this, &TCntSelDlg::UpdateEnabling);

    instances_->setEnabled(false);
    instancesLabel_->setEnabled(false);
    connected_ = counters && counters->ListAllCounters(all_);
    if (!connected_) {
        // A failed read may have left some names behind; clearing them keeps AllCounters empty
        // whenever Connected is false.
        all_.clear();
        UpdateEnabling();
        return;
    }
    QStringList objects;
    for (const QString& name : all_) {
        const QString object = SplitCounterName(name).object;
        // Spellings that differ only in case become one entry under the first spelling met;
        // ObjectChosen compares the same way, so names of either spelling are still found.
        if (!objects.contains(object, Qt::CaseInsensitive))
            objects << object;
    }
    objects.sort(Qt::CaseInsensitive);
    objects_->addItems(objects);
    objects_->setCurrentIndex(objects.isEmpty() ? -1 : 0);
    // currentIndexChanged stays silent when the index does not change, as with an empty list, so
    // the lists and their enabling are set up here directly. A second run gives the same lists, as
    // ObjectChosen clears them first.
    ObjectChosen();
}

TCntSelDlg::~TCntSelDlg() = default;

void TCntSelDlg::ObjectChosen()
{
    counters_->clear();
    instances_->clear();
    const QString object = objects_->currentText();
    // Without a current entry the text is empty and would match names with an empty object part.
    if (objects_->currentIndex() >= 0)
        for (const QString& name : all_) {
            const TCounterName parts = SplitCounterName(name);
            if (parts.object.compare(object, Qt::CaseInsensitive) != 0)
                continue;
            // With an instance the per-second ending goes on the instance row, otherwise on the
            // counter: "Disk|Reads|C:/sec" shows as Reads and C:/sec, "Memory|Pages/sec" as
            // Pages/sec.
            if (!parts.instance.isEmpty())
                AddOnce(instances_, parts.perSecond ? QStringLiteral("%1/%2").arg(parts.instance, QStringLiteral("sec"))
                                                    : parts.instance);
            AddOnce(counters_, parts.instance.isEmpty() && parts.perSecond ? parts.counter + PerSecond : parts.counter);
        }
    UpdateEnabling();
}

void TCntSelDlg::UpdateEnabling()
{
    const bool hasInstances = instances_->count() > 0;
    allInstances_->setEnabled(hasInstances);
    const bool listEnabled = hasInstances && !allInstances_->isChecked();
    instances_->setEnabled(listEnabled);
    instancesLabel_->setEnabled(listEnabled);
}

void TCntSelDlg::GetSelectedCounters(QStringList& list) const
{
    list.clear();
    const QString object = objects_->currentText();
    const QStringList counters = SelectedTexts(counters_);
    if (objects_->currentIndex() < 0 || counters.isEmpty())
        return;
    const bool hasInstances = instances_->count() > 0;
    // The box keeps its tick while disabled, so it counts only when the object has instances.
    const bool all = hasInstances && allInstances_->isChecked();
    const QStringList instances = SelectedTexts(instances_);
    // An object with instances needs a choice of them; without one the result stays empty.
    if (hasInstances && !all && instances.isEmpty())
        return;
    for (const QString& counter : counters) {
        if (!hasInstances) {
            // Both arguments go in with one arg call, so a percent sign followed by a digit inside
            // a name is not taken for a placeholder.
            list << QStringLiteral("%1\\%2").arg(object, counter);
        } else if (all) {
            list << QStringLiteral("%1\\%2\\*").arg(object, counter);
        } else {
            // Each selected counter is paired with each selected instance, so two counters and
            // three instances give six paths. The loop copies the instance because the ending is
            // cut off it.
            for (QString instance : instances) {
                QString suffix;
                if (instance.endsWith(PerSecond, Qt::CaseInsensitive)) {
                    instance.chop(PerSecond.size());
                    suffix = PerSecond;
                }
                list << QStringLiteral("%1\\%2\\%3").arg(object, counter, instance) + suffix;
            }
        }
    }
}

int TCntSelDlg::GetFunction() const { return std::max(0, function_->currentIndex()); }

// Indexes 0 to 6 are powers of ten and the last three entries are binary units. With ten entries,
// index 3 gives 1 / 10^3 = 0.001, and index 7, equal to 10 - 3, gives 1 / 1024. No current entry
// counts as index 0, a factor of 1.
double TCntSelDlg::GetScale() const
{
    const int index = std::max(0, scale_->currentIndex());
    const int count = scale_->count();
    if (index == count - 3)
        return 1.0 / 1024;
    if (index == count - 2)
        return 1.0 / 1048576;
    if (index == count - 1)
        return 1.0 / 1073741824;
    return 1.0 / std::pow(10.0, index);
}

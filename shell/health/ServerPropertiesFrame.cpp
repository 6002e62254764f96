/*
 * Builds a frame of monitoring options and ties it to a component state that stores them in the
 * registry. The constructor creates the controls, lays them out and gives the state a section, a
 * storage key and a list of properties to keep. Check boxes are listed by their Checked property,
 * while the two intervals take a detour: before a save their values are copied into a Tag
 * property, and after a restore the tags are turned back into values, with defaults replacing
 * whatever is not positive.
 */
#include "shell/health/ServerPropertiesFrame.h"

#include "ui/ComponentState.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A spin box pulls values outside its range to the nearer limit, so setValue(0) yields 1, and a
// new box starts at 1 because Qt's initial 0 lies below the range.
QSpinBox* IntervalEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(TServerPropertiesFrame::MinInterval, TServerPropertiesFrame::MaxInterval);
    return edit;
}

QLabel* Note(const QString& text, QWidget* parent)
{
    auto* note = new QLabel(text, parent);
    note->setWordWrap(true);
    // The indent equals the left margin of the interval grid, which lines notes and intervals up
    // under their check boxes.
    note->setIndent(20);
    return note;
}

} // namespace

// Each control gets the frame as its parent, so Qt deletes it together with the frame. The doubled
// ampersand in a caption shows as one; a single one would mark a shortcut key.
TServerPropertiesFrame::TServerPropertiesFrame(QWidget* parent)
    : QFrame(parent), monitoring_(new QCheckBox(tr("Continuous Monitoring"), this)),
      healthMonitoring_(new QCheckBox(tr("Health && NLM Monitoring"), this)),
      healthTimeLabel_(new QLabel(tr("Health Monitoring Time:"), this)),
      healthTime_(IntervalEdit(QStringLiteral("edHealthMonitoringTime"), this)),
      healthSeconds_(new QLabel(tr("seconds"), this)),
      xmlMonitoring_(new QCheckBox(tr("Advanced Monitoring (XML)"), this)),
      statusCheckTime_(IntervalEdit(QStringLiteral("edNLMMonitoringTime"), this)),
      neverLoad_(new QCheckBox(tr("Never Load KLAGENT.NLM"), this)), state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("ServerProperties"));
    monitoring_->setObjectName(QStringLiteral("cbMonitoring"));
    monitoring_->setChecked(true);
    healthMonitoring_->setObjectName(QStringLiteral("cbHealthMonitoring"));
    // Set before toggled is connected, so this change does not reach HealthMonitoringChanged.
    healthMonitoring_->setChecked(true);
    xmlMonitoring_->setObjectName(QStringLiteral("cbXMLMonitoring"));
    neverLoad_->setObjectName(QStringLiteral("cbNeverLoadNLM"));
    healthTimeLabel_->setObjectName(QStringLiteral("lblHealthMonitoringTime"));
    healthSeconds_->setObjectName(QStringLiteral("lblHealthMinutes"));

    auto* intervals = new QGridLayout;
    intervals->setContentsMargins(20, 0, 0, 0);
    intervals->addWidget(healthTimeLabel_, 0, 0);
    intervals->addWidget(healthTime_, 0, 1);
    intervals->addWidget(healthSeconds_, 0, 2);
    auto* statusLabel = new QLabel(tr("Tools Status Check Time:"), this);
    statusLabel->setObjectName(QStringLiteral("lblNLMProfiling"));
    intervals->addWidget(statusLabel, 1, 0);
    intervals->addWidget(statusCheckTime_, 1, 1);
    intervals->addWidget(new QLabel(tr("seconds"), this), 1, 2);
    // Column 3 holds nothing and takes the spare width, which keeps labels, boxes and units
    // together on the left.
    intervals->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(monitoring_);
    layout->addWidget(Note(tr("Disable the option for servers connected over slow links."), this));
    layout->addWidget(healthMonitoring_);
    layout->addLayout(intervals);
    layout->addWidget(xmlMonitoring_);
    layout->addWidget(Note(tr("Disable the option for servers connected over slow links. Advanced monitoring "
                              "includes monitoring of server files inventory."),
                           this));
    layout->addWidget(neverLoad_);
    layout->addStretch(1);

    connect(healthMonitoring_, &QCheckBox::toggled, this, &TServerPropertiesFrame::HealthMonitoringChanged);
    // The signal reports changes alone, so this call brings the interval controls into line with
    // the box's starting state.
    HealthMonitoringChanged();

    state_->SetSection(QStringLiteral("DefServerProperties"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // An entry is an object name, a dot and a property name. The first part repeats a name given
    // with setObjectName above, so the two have to be changed together.
    state_->SetStoredProperties({QStringLiteral("cbHealthMonitoring.Checked"), QStringLiteral("cbMonitoring.Checked"),
                                 QStringLiteral("cbNeverLoadNLM.Checked"), QStringLiteral("cbXMLMonitoring.Checked"),
                                 QStringLiteral("edNLMMonitoringTime.Tag"),
                                 QStringLiteral("edHealthMonitoringTime.Tag")});
    // The stored intervals travel through the edits' tags.
    healthTime_->setProperty("Tag", 0);
    statusCheckTime_->setProperty("Tag", 0);
    // The order counts: the tags must be filled before the state reads them for a save, and can be
    // read back only after the state has written them.
    connect(state_, &TxOvcComponentState::beforeSaveState, this, &TServerPropertiesFrame::CopyIntervalsToTags);
    connect(state_, &TxOvcComponentState::restoredState, this, &TServerPropertiesFrame::CopyIntervalsFromTags);
}

// The status check interval is left alone, since it does not depend on the health option.
void TServerPropertiesFrame::HealthMonitoringChanged()
{
    const bool on = healthMonitoring_->isChecked();
    healthTimeLabel_->setEnabled(on);
    healthTime_->setEnabled(on);
    healthSeconds_->setEnabled(on);
}

void TServerPropertiesFrame::CopyIntervalsToTags()
{
    healthTime_->setProperty("Tag", healthTime_->value());
    statusCheckTime_->setProperty("Tag", statusCheckTime_->value());
}

void TServerPropertiesFrame::CopyIntervalsFromTags()
{
    // A missing or zero value means the defaults were never stored.
    const int health = healthTime_->property("Tag").toInt();
    // toInt() gives 0 for a missing tag or a text that is no number, so both end in the default.
    // Tags of 0 and 45 give 60 seconds for health and 45 for the status check.
    const int status = statusCheckTime_->property("Tag").toInt();
    healthTime_->setValue(health > 0 ? health : DefaultHealthInterval);
    statusCheckTime_->setValue(status > 0 ? status : DefaultStatusCheckInterval);
}

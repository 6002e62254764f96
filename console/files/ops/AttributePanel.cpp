/*
 * Shows 13 three-state boxes and turns their states into an attribute word and a keep mask. A
 * change of any box runs ApplyRules, which copies, clears or locks the boxes that depend on it.
 * The check states are the only data kept, so States and Result read them afresh at each call.
 * BoxNames, AttributeBoxes and boxes_ share one index and must stay in the same order.
 */
#include "console/files/ops/AttributePanel.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QMenu>

namespace {
// The object names of the boxes, in the order of AttributeBoxes.
constexpr const char* BoxNames[13] = {"af_RO", "af_H",  "af_SS", "af_A",  "af_S",  "af_DS", "af_T",
                                      "af_PI", "af_RI", "af_DI", "af_DM", "af_IC", "af_DC"};
constexpr std::uint32_t ReadOnly = 0x1, RenameInhibit = 0x20000, DeleteInhibit = 0x40000;
constexpr std::uint32_t ImmediateCompress = 0x2000000, DontCompress = 0x8000000;

TBoxState StateOf(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked: return TBoxState::On;
    case Qt::PartiallyChecked: return TBoxState::Grey;
    default: return TBoxState::Off;
    }
}

Qt::CheckState CheckOf(TBoxState state)
{
    switch (state) {
    case TBoxState::On: return Qt::Checked;
    case TBoxState::Grey: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}
} // namespace

TAttributePanel::TAttributePanel(bool copyReadOnly, bool withGrayAll, QWidget* parent)
    : QWidget(parent), copyReadOnly_(copyReadOnly)
{
    setObjectName(QStringLiteral("AttrPanel"));
    auto* grid = new QGridLayout(this);
    for (int i = 0; i < 13; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(AttributeBoxes[i].caption), this);
        box->setObjectName(QString::fromLatin1(BoxNames[i]));
        box->setTristate(true);
        // Set before the signal is connected: ApplyRules looks up other boxes, and those not yet
        // built are still null.
        box->setCheckState(Qt::PartiallyChecked);
        // Seven boxes to a column: box 7 starts the second column at row 0, box 12 ends it at row
        // 5.
        grid->addWidget(box, i % 7, i / 7);
        boxes_[i] = box;
        connect(box, &QCheckBox::stateChanged, this, [this, box] { ApplyRules(box); });
    }
    setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto add = [this](const QString& caption, TBoxState state) {
        auto* action = new QAction(caption, this);
        connect(action, &QAction::triggered, this, [this, state] { SetAll(state); });
        addAction(action);
    };
    add(QStringLiteral("Clear All"), TBoxState::Off);
    add(QStringLiteral("Set All"), TBoxState::On);
    if (withGrayAll)
        add(QStringLiteral("Gray All"), TBoxState::Grey);
}

// Gives null for a bit that is not in the table. ApplyRules uses the result unchecked, so its bits
// must stay in AttributeBoxes.
QCheckBox* TAttributePanel::Box(std::uint32_t bit) const
{
    for (int i = 0; i < 13; ++i)
        if (AttributeBoxes[i].bit == bit)
            return boxes_[i];
    return nullptr;
}

void TAttributePanel::SetAll(TBoxState state)
{
    for (QCheckBox* box : boxes_) {
        box->setEnabled(true);
        box->setCheckState(CheckOf(state));
    }
    // A box that already has the state sends no signal, so the rules may not have run since it was
    // enabled above. Null stands for no changed box: nothing is copied or cleared, only the locks
    // are set again.
    ApplyRules(nullptr);
}

std::array<TBoxState, 13> TAttributePanel::States() const
{
    std::array<TBoxState, 13> states{};
    for (int i = 0; i < 13; ++i)
        states[i] = StateOf(boxes_[i]);
    return states;
}

void TAttributePanel::Result(std::uint32_t& attributes, std::uint32_t& keepMask) const
{
    AttributesFromBoxes(States(), attributes, keepMask);
}

void TAttributePanel::ApplyRules(QCheckBox* changed)
{
    QCheckBox* readOnly = Box(ReadOnly);
    const bool roOn = readOnly->checkState() == Qt::Checked;
    for (std::uint32_t bit : {RenameInhibit, DeleteInhibit}) {
        QCheckBox* box = Box(bit);
        if (copyReadOnly_ && changed == readOnly) {
            // Keeps the copied state from starting ApplyRules again for this box.
            const QSignalBlocker quiet(box);
            box->setCheckState(readOnly->checkState());
        }
        // Only a checked "Read-only" locks the two boxes; a grey one leaves them free.
        box->setEnabled(!roOn);
    }
    QCheckBox* dontCompress = Box(DontCompress);
    QCheckBox* immediate = Box(ImmediateCompress);
    if (changed == dontCompress && dontCompress->checkState() == Qt::Checked) {
        const QSignalBlocker quiet(immediate);
        immediate->setCheckState(Qt::Unchecked);
    }
    immediate->setEnabled(dontCompress->isEnabled() && dontCompress->checkState() != Qt::Checked);
}

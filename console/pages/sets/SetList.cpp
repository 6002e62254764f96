/*
 * Shows SET parameters as rows of name and value and edits one value at a time in a widget laid
 * over its row. A row number is also the index of its command in cmds_, and the delegate paints
 * from that command, not from the item's text. Double-click, Enter or F2 leads to SetEditing,
 * which builds an editor to suit the parameter; CloseEditor ends it, keeps the text if it was
 * accepted and emits Edited. The command stays unchanged by this, so a new value reaches the row
 * through ReplaceCmd or a reload. Scrolling, resizing or moving a column border drops an open
 * edit, because the editor is placed once and does not follow its row.
 */
#include "console/pages/sets/SetList.h"

#include "netware/setparams/SetReads.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <climits>

namespace {

constexpr int RowHeight = 20;
constexpr int EllipsisWidth = 16;

// Blends each channel linearly: share 0 gives from, 1 gives to. With 1.0 and 0.9 at share 0.15 a
// channel becomes 0.985. The share must stay within 0 to 1 to keep the channels in range; alpha is
// dropped.
QColor tint(const QColor& from, const QColor& to, double share)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * share,
                            from.greenF() + (to.greenF() - from.greenF()) * share,
                            from.blueF() + (to.blueF() - from.blueF()) * share);
}

// The editor with an ellipsis button: a line edit and the button.
class TEllipsisEdit : public QWidget {
public:
    explicit TEllipsisEdit(QWidget* parent) : QWidget(parent)
    {
        edit = new QLineEdit(this);
        edit->setFrame(false);
        button = new QToolButton(this);
        button->setText(QStringLiteral("..."));
        button->setFixedWidth(EllipsisWidth);
        // A click must not take the focus from the line edit, or the list's event filter would see
        // the focus change.
        button->setFocusPolicy(Qt::NoFocus);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(edit, 1);
        layout->addWidget(button);
        // Lets SetEditing call setFocus on the wrapper and have the caret land in the line edit.
        setFocusProxy(edit);
    }
    QLineEdit* edit;
    QToolButton* button;
};

} // namespace

class TSetRowDelegate : public QStyledItemDelegate {
public:
    explicit TSetRowDelegate(TSetList* list) : QStyledItemDelegate(list), list_(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, RowHeight}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const TSetCmd* cmd = list_->Cmd(row);
        // SetParameters adds the item before its command, so a row can briefly have no command to
        // paint.
        if (!cmd)
            return;
        const QPalette& pal = list_->palette();
        const bool selected = option.state & QStyle::State_Selected;
        const QColor base = pal.color(QPalette::Base);
        const QColor face = pal.color(QPalette::Button);
        // Selection wins over the faint tint that marks a hidden parameter.
        QColor back = selected ? pal.color(QPalette::Highlight) : base;
        if (!selected && cmd->IsHidden())
            back = tint(base, face, 0.15);
        p->fillRect(option.rect, back);
        const int nameWidth = list_->NameColumnWidth();
        // With a name column of 200 and the row starting at 0, the name takes 2 to 197, the
        // divider stands at 198 and the value starts at 202.
        QRect nameRect(option.rect.left() + 2, option.rect.top(), nameWidth - 4, option.rect.height());
        // One mark at most: a parameter that is both start-up-only and hidden shows S.
        QString mark = cmd->IsStartupOnly() ? QStringLiteral("S ") : cmd->IsHidden() ? QStringLiteral("H ") : QString();
        QColor text = selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
        // The callback is optional, and an invalid colour from it means the normal text colour. A
        // selected row skips it so that the text stays readable on the highlight.
        if (!selected && list_->NameColor) {
            QColor c = list_->NameColor(*cmd);
            if (c.isValid())
                text = c;
        }
        if (!mark.isEmpty()) {
            p->setPen(selected ? text : QColor(Qt::darkGray));
            p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, mark);
            // Moves only the left edge, so the name is elided to the width left after the mark.
            nameRect.adjust(p->fontMetrics().horizontalAdvance(mark), 0, 0, 0);
        }
        p->setPen(text);
        p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                    p->fontMetrics().elidedText(cmd->Name, Qt::ElideRight, nameRect.width()));
        p->setPen(tint(face, base, 0.55));
        const int x = option.rect.left() + nameWidth - 2;
        p->drawLine(x, option.rect.top(), x, option.rect.bottom());
        p->setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        QRect valueRect(option.rect.left() + nameWidth + 2, option.rect.top(),
                        option.rect.width() - nameWidth - 4, option.rect.height());
        p->drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, list_->GetDisplayValue(row));
        p->setPen(tint(face, base, 0.55));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    }

private:
    TSetList* list_;
};

TSetList::TSetList(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new TSetRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own item editing stays off, because it would edit the item's text instead of the
    // parameter's value.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    // Scrolling closes an open editor without taking its text.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (editor_)
            CloseEditor(false);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { SetEditing(true); });
}

TSetList::~TSetList() = default;

void TSetList::LoadParameters(ConnRef ref, const QString& category, bool includeHidden)
{
    TCmdList list;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    GetSetParameters(ref, category, list, includeHidden);
    QApplication::restoreOverrideCursor();
    SetParameters(list);
}

void TSetList::SetParameters(const TCmdList& list)
{
    setUpdatesEnabled(false);
    // An open editor is closed here while the old commands still exist, so a listener to Edited
    // can still look up its row.
    ClearItems();
    // Sorted by name, as the page shows them.
    std::vector<std::shared_ptr<TSetCmd>> cmds;
    for (const auto& l : list.Lines())
        if (l.Cmd)
            cmds.push_back(std::make_shared<TSetCmd>(*l.Cmd));
    // Names that differ only in case count as equal and keep the order in which they arrived.
    std::stable_sort(cmds.begin(), cmds.end(), [](const auto& a, const auto& b) {
        return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
    });
    for (const auto& c : cmds) {
        addItem(c->Name);
        // Must run in the same order as addItem, since the row number is the only link between an
        // item and its command.
        cmds_.push_back(c);
    }
    setUpdatesEnabled(true);
}

void TSetList::ClearItems()
{
    if (editor_)
        CloseEditor(false);
    clear();
    cmds_.clear();
}

// Returns null for a row out of range. The pointer belongs to the list and may dangle after
// ReplaceCmd, ClearItems or a reload, so fetch it again after those.
TSetCmd* TSetList::Cmd(int row) const
{
    return row >= 0 && row < int(cmds_.size()) ? cmds_[size_t(row)].get() : nullptr;
}

// Stores a copy in the same place without sorting again or touching the item's text, so the new
// command should carry the same name. A row out of range is ignored.
void TSetList::ReplaceCmd(int row, const TSetCmd& cmd)
{
    if (row >= 0 && row < int(cmds_.size())) {
        cmds_[size_t(row)] = std::make_shared<TSetCmd>(cmd);
        viewport()->update();
    }
}

int TSetList::RowOfName(const QString& name) const
{
    for (int i = 0; i < int(cmds_.size()); ++i)
        if (cmds_[size_t(i)]->Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The order of the tests decides: type comes first, then a list of values, then limits. A
// parameter with both values and limits therefore gets the drop-down, not the number field.
TSetEditKind TSetList::EditKind(const TSetCmd& cmd)
{
    if (cmd.Type == settype::OnOff || cmd.Type == settype::Trigger)
        return TSetEditKind::OnOff;
    if (cmd.Type == settype::Ticks || cmd.Type == settype::Time ||
        cmd.Name.compare(QLatin1String("Bindery Context"), Qt::CaseInsensitive) == 0)
        return TSetEditKind::Ellipsis;
    if (!cmd.Desc().Values.isEmpty())
        return TSetEditKind::Values;
    if (cmd.Desc().HasLimits)
        return TSetEditKind::Spin;
    return TSetEditKind::Edit;
}

QString TSetList::GetDisplayValue(int row) const
{
    const TSetCmd* cmd = Cmd(row);
    if (!cmd)
        return {};
    if (!cmd->Desc().Values.isEmpty()) {
        // Shows the descriptive entry for the raw value where there is one, otherwise the raw
        // value itself.
        QString v = cmd->Desc().FindValue(cmd->ValueText);
        if (!v.isEmpty())
            return v;
    }
    return cmd->ValueText;
}

QRect TSetList::ValueRect(int row) const
{
    QRect r = visualItemRect(item(row));
    int right = viewport()->width();
    if (verticalScrollBar()->isVisible())
        right = std::min(right, viewport()->width()); // the viewport stops at the bar already
    // Viewport coordinates, as the editors are children of the viewport. The width is at least 20,
    // even when the name column leaves less: 300 minus 290 gives 20, not 10.
    return QRect(NameColumnWidth(), r.top(), std::max(20, right - NameColumnWidth()), r.height());
}

QWidget* TSetList::MakeEditor(const TSetCmd& cmd)
{
    QWidget* w = nullptr;
    switch (EditKind(cmd)) {
    case TSetEditKind::OnOff:
    case TSetEditKind::Values: {
        auto* combo = new QComboBox(viewport());
        QStringList entries = EditKind(cmd) == TSetEditKind::OnOff ? QStringList{QStringLiteral("OFF"), QStringLiteral("ON")}
                                                                   : cmd.Desc().Values;
        combo->addItems(entries);
        // An exact match is tried first, then the first entry that starts with the value: "2"
        // finds "2=High" in "1=Low", "2=High". With no match the first entry is preselected.
        int at = entries.indexOf(cmd.ValueText);
        if (at < 0)
            for (int i = 0; i < entries.size() && at < 0; ++i)
                if (entries[i].startsWith(cmd.ValueText))
                    at = i;
        combo->setCurrentIndex(std::max(at, 0));
        // Choosing an entry while the list is closed accepts the edit.
        connect(combo, &QComboBox::activated, this, [this] {
            // Queued so that the combo box finishes its own signal before it is hidden and closed.
            // The editor is checked again because something else may have closed it by then.
            if (editor_)
                QMetaObject::invokeMethod(this, [this] { if (editor_) CloseEditor(true); }, Qt::QueuedConnection);
        });
        w = combo;
        break;
    }
    case TSetEditKind::Ellipsis: {
        auto* e = new TEllipsisEdit(viewport());
        e->edit->setText(cmd.ValueText);
        connect(e->button, &QToolButton::clicked, this, &TSetList::EllipsisButton);
        e->edit->installEventFilter(this);
        w = e;
        break;
    }
    case TSetEditKind::Spin: {
        // A plain number field: a value out of the limits is refused with
        // its reason when accepted, never clipped while typed.
        auto* edit = new QLineEdit(viewport());
        edit->setFrame(false);
        // Allows a sign and up to 12 digits, but also an empty text or a lone sign, so whoever
        // takes the accepted text still has to check it.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-+]?\\d{0,12}")), edit));
        edit->setText(cmd.ValueText);
        w = edit;
        break;
    }
    case TSetEditKind::Edit: {
        auto* edit = new QLineEdit(viewport());
        edit->setFrame(false);
        edit->setText(cmd.ValueText);
        w = edit;
        break;
    }
    }
    // Keys and focus events go to the widget that has the focus, which may be a child, so the
    // filter must watch both the editor and its children.
    w->installEventFilter(this);
    for (QWidget* child : w->findChildren<QWidget*>())
        child->installEventFilter(this);
    return w;
}

void TSetList::SetEditing(bool start)
{
    if (!start) {
        if (editor_)
            CloseEditor(false);
        return;
    }
    const int row = currentRow();
    // One editor at a time: a request made while one is open is ignored, including one from a
    // handler of Edited, as editor_ is still set then.
    if (editor_ || row < 0 || !Cmd(row))
        return;
    editRow_ = row;
    accepted_ = false;
    QWidget* editor = MakeEditor(*Cmd(row));
    editor_ = editor;
    editor->setGeometry(ValueRect(row));
    clearSelection();
    if (!editor_) // closed while it was placed (a relayout of the list)
        return;
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    Q_EMIT Editing(editor);
    // Reads editor_ again instead of the local pointer, so no list drops down if a handler of
    // Editing has closed the editor.
    if (auto* combo = qobject_cast<QComboBox*>(editor_.data()); combo && OpenDropDowns)
        combo->showPopup();
}

QString TSetList::EditorText() const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor_.data())) {
        QString text = combo->currentText();
        const TSetCmd* cmd = Cmd(editRow_);
        // Undoes the descriptive form of an entry: "2=High" gives "2", the form the command holds.
        if (cmd && EditKind(*cmd) == TSetEditKind::Values && text.contains(u'='))
            text = text.left(text.indexOf(u'=')).trimmed();
        return text;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor_.data()))
        return edit->text();
    if (auto* e = dynamic_cast<TEllipsisEdit*>(editor_.data()))
        return e->edit->text();
    return {};
}

void TSetList::AcceptEdit()
{
    if (editor_)
        CloseEditor(true);
}

void TSetList::CloseEditor(bool accept)
{
    // Hiding the editor, changing the row and moving the focus below can all lead back here
    // through the scroll bar or the event filter; closing_ stops that second pass.
    if (!editor_ || closing_)
        return;
    closing_ = true;
    accepted_ = accept;
    // Taken before Edited is emitted, so the listener finds the result ready. A dropped edit
    // leaves an empty text, which accepted_ tells apart from an accepted empty value.
    acceptedText_ = accept ? EditorText() : QString();
    QWidget* closed = editor_;
    closed->hide();
    if (editRow_ >= 0 && editRow_ < count())
        setCurrentRow(editRow_);
    setFocus(Qt::OtherFocusReason);
    Q_EMIT Edited(closed);
    editor_ = nullptr;
    // Deletion waits for the event loop, because this often runs inside an event handler of the
    // editor itself.
    closed->deleteLater();
    closing_ = false;
}

bool TSetList::eventFilter(QObject* watched, QEvent* event)
{
    if (editor_ && !closing_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // The press closes the editor and moves the focus to the list, which then receives
                // the release. Without this flag keyReleaseEvent would take that release as a
                // request to edit again.
                swallowRelease_ = !key->isAutoRepeat();
                CloseEditor(true);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                CloseEditor(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            auto* focus = static_cast<QFocusEvent*>(event);
            QWidget* now = QApplication::focusWidget();
            bool inside = now && (now == editor_ || editor_->isAncestorOf(now));
            // A drop-down opening takes the focus with the popup reason and must not end the edit.
            if (focus->reason() != Qt::PopupFocusReason && !inside)
                QMetaObject::invokeMethod(this, [this] {
                    QWidget* now = QApplication::focusWidget();
                    if (editor_ && !(now && (now == editor_ || editor_->isAncestorOf(now))))
                        CloseEditor(false);
                }, Qt::QueuedConnection);
        }
    }
    return QListWidget::eventFilter(watched, event);
}

void TSetList::resizeEvent(QResizeEvent* event)
{
    if (editor_)
        CloseEditor(false);
    QListWidget::resizeEvent(event);
}

void TSetList::keyReleaseEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Swallows one release only; the next Enter opens the editor as usual.
    if (enter && swallowRelease_) {
        swallowRelease_ = false;
        return;
    }
    if (enter || event->key() == Qt::Key_F2) {
        SetEditing(true);
        return;
    }
    QListWidget::keyReleaseEvent(event);
}

void TSetList::SetHeader(QHeaderView* header)
{
    header_ = header;
    if (header_)
        connect(header_, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
            // A resize of either column would leave the editor in the wrong place, so it is
            // dropped whichever section moved.
            if (editor_)
                CloseEditor(false);
            if (section == 0) {
                nameWidth_ = size;
                viewport()->update();
            }
        });
}

void TSetList::SetNameColumnWidth(int width)
{
    nameWidth_ = width;
    if (header_)
        header_->resizeSection(0, width);
    viewport()->update();
}

int TSetList::NameColumnWidth() const
{
    // The header's real size comes first, as it may differ from the width asked for; nameWidth_
    // serves a list without a header.
    return header_ ? header_->sectionSize(0) : nameWidth_;
}

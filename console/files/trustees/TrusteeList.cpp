/*
 * Shows folders, files and their trustees in a QListView and edits their rights. A scan delivers
 * the rows one by one; parents are found by level, and paths are rebuilt from the Parent chain.
 * Edits go to the server first and to the row afterwards. For Undo, changed rights are compared
 * with InitialRights, while added and deleted trustees are kept in a log. Model and delegate hold
 * no rows of their own but read text, geometry and the hot button from the list.
 */
#include "console/files/trustees/TrusteeList.h"

#include "console/files/trustees/RightsButtons.h"
#include "shell/parts/ImageList.h"
#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/filescore/CopyJob.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/NDSNames.h"
#include "netware/NDSObjects.h"

#include <QKeyEvent>
#include <algorithm>
#include <QMessageBox>
#include <QPainter>
#include <QScrollBar>

namespace {

// These numbers share one image list with the object kinds, which ImageIndexOf returns unchanged.
constexpr int FolderImage = 14;
constexpr int FileImage = 15;

bool IsTrustee(const TListNode& node)
{
    return node.Kind == tnkTrustee;
}

} // namespace

// --- model ------------------------------------------------------------------------

int TTrusteeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : list_.Count();
}

QVariant TTrusteeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= list_.Count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return list_.RowText(index.row());
    return {};
}

// --- delegate ---------------------------------------------------------------------

QSize TTrusteeRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // No height here depends on the row, as uniform item sizes require. With a font height of 15,
    // buttons of 20 and pictures of 16 the candidates are 16, 17, 22 and 21, so rows are 22 high.
    const int buttons = list_.RightsButtonSize().height() + 2;
    const int pictures = list_.images_ ? list_.images_->pictureSize().height() + 5 : 0;
    return {list_.nameWidth_ + 9 * list_.RightsButtonSize().width() + 5,
            std::max({16, option.fontMetrics.height() + 2, buttons, pictures})};
}

void TTrusteeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    const TListNode* node = list_.ItemNode(row);
    if (!node)
        return;
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const QRect nameRect(option.rect.left(), option.rect.top(), list_.nameWidth_, option.rect.height());
    if (selected)
        painter->fillRect(nameRect, option.palette.highlight());
    else if (list_.mode_ == ttdSimple && node->Kind == tnkFolder)
        painter->fillRect(nameRect, option.palette.toolTipBase());
    // The list's own geometry is in viewport coordinates; the painter may
    // be on another device (a grab), placed at option.rect.
    const QPoint shift = option.rect.topLeft() - list_.visualRect(index).topLeft();
    if (const QRect icon = list_.IconRect(row); !icon.isEmpty())
        painter->drawPixmap(icon.translated(shift), list_.images_->pixmap(node->ImageIndex));
    QFont font = option.font;
    // Bold marks folders and files; the metrics below use the same font, or the text would be cut
    // at the wrong width.
    font.setBold(!IsTrustee(*node));
    painter->setFont(font);
    QRect textRect = nameRect.adjusted(list_.TextLeft(row), 0, -2, 0);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText) : option.palette.color(QPalette::Text));
    const QString text = QFontMetrics(font).elidedText(list_.RowText(row), Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    // Bit, letter and button share the index b, so RightsBits and RightsLetters have to keep the
    // same order.
    for (int b = 0; b < list_.ButtonCount(row); ++b) {
        TRightButtonLook look;
        look.set = node->Rights & RightsBits[b];
        look.alternate = !IsTrustee(*node);
        look.state = row == list_.hotRow_ && b == list_.hotButton_ ? list_.hotState_ : 0;
        look.themed = RightButtonsThemed();
        look.enabled = list_.isEnabled();
        PaintRightButton(*painter, list_.ButtonRect(row, b).translated(shift), QChar::fromLatin1(RightsLetters[b]), look,
                         option.palette, option.font, &list_);
    }
    painter->restore();
}

// --- list -------------------------------------------------------------------------

TNWTrusteeList::TNWTrusteeList(QWidget* parent)
    : QListView(parent), scanner_(TTrusteeScanner::Make()), model_(*this), delegate_(*this)
{
    setModel(&model_);
    setItemDelegate(&delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Moves must arrive with no button held, or hovering would not show.
    setMouseTracking(true);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scanner_->SetOnStart([this](TTrusteeScanner&) { ScanStarted(); });
    scanner_->SetOnNode([this](TTrusteeScanner&, const TTrusteeNode& node) { AddScannedNode(node); });
    scanner_->SetOnUpdate([this](TTrusteeScanner&, const QString& path) {
        if (OnUpdate)
            OnUpdate(path);
    });
    scanner_->SetOnTerminated([this](TTrusteeScanner&) {
        if (OnTerminated)
            OnTerminated();
    });
}

TNWTrusteeList::~TNWTrusteeList()
{
    // The scanner's events name this list: no more of them from here on.
    scanner_->SetOnStart({});
    scanner_->SetOnNode({});
    scanner_->SetOnUpdate({});
    scanner_->SetOnTerminated({});
    if (scanner_->Active()) {
        scanner_->StopScan();
        scanner_->WaitScan();
    }
    scanner_.reset();
    // model_ and delegate_ are members and die before the QListView base, so the view lets go of
    // both while they still exist.
    setItemDelegate(nullptr);
    setModel(nullptr);
}

// Only the connection reference is kept; the handle from parsing is closed again here. ref_ and
// treeName_ are cleared first, so a path that yields no handle does not leave the previous
// server's values behind.
void TNWTrusteeList::SetPath(const QString& path)
{
    ref_ = 0;
    treeName_.clear();
    if (!path.isEmpty()) {
        QString server, volume, dir;
        ConnHandle handle = 0;
        ParseServerPath(path, server, volume, handle, dir);
        if (handle != 0) {
            nwclient::ConnRef ref = 0;
            if (nwclient::GetConnRef(handle, ref) == 0)
                ref_ = ref;
            nwclient::CloseConn(handle);
            treeName_ = GetConnTreeName(ref_);
        }
    }
    // Last, because the rows the scanner delivers are looked up through ref_.
    scanner_->SetPath(path);
}

void TNWTrusteeList::SetDisplayMode(TTrusteeDisplayMode mode)
{
    mode_ = mode;
    viewport()->update();
}

void TNWTrusteeList::SetImages(const ImageList* images)
{
    images_ = images;
    doItemsLayout();
    viewport()->update();
}

// Viewport coordinates, or an empty rectangle when there is no picture or the row is too low for
// it. With an X 7 wide and pictures 16 wide, a trustee of level 3 in indent mode starts at 7 + 2 *
// 16 + 16 = 55.
QRect TNWTrusteeList::IconRect(int row) const
{
    const TListNode* node = ItemNode(row);
    if (!node || !images_ || node->ImageIndex < 0 || node->ImageIndex >= images_->count())
        return {};
    const QRect r = visualRect(model_.index(row));
    const QSize picture = images_->pictureSize();
    if (picture.height() + 2 > r.height())
        return {};
    int left = fontMetrics().horizontalAdvance(u'X');
    if (mode_ == ttdIndent)
        left += picture.width() * std::max(0, node->Level - 1);
    if (IsTrustee(*node))
        left += picture.width();
    return {r.left() + left, r.top() + 2, picture.width(), picture.height()};
}

// Counted from the row's left edge, unlike IconRect. For the trustee in its example the text
// begins at 55 + 7 + 16 = 78, and without pictures at 7 * (3 + 1) = 28.
int TNWTrusteeList::TextLeft(int row) const
{
    const TListNode* node = ItemNode(row);
    if (!node)
        return 0;
    const int x = fontMetrics().horizontalAdvance(u'X');
    if (const QRect icon = IconRect(row); !icon.isEmpty())
        return icon.left() - visualRect(model_.index(row)).left() + x + icon.width();
    // Without pictures a trustee stands one step in from its folder.
    if (mode_ == ttdIndent)
        return x * std::max(1, node->Level + (IsTrustee(*node) ? 1 : 0));
    return IsTrustee(*node) ? 2 * x : x;
}

void TNWTrusteeList::SetColumnWidth(int index, int width)
{
    if (index == 0)
        nameWidth_ = width;
    else
        rightsWidth_ = width;
    UpdateExtent();
    viewport()->update();
}

// The change log goes with the rows, so Undo reaches back no further than the last scan.
void TNWTrusteeList::ScanStarted()
{
    ClearItems();
    modified_ = false;
}

void TNWTrusteeList::ClearItems()
{
    rows_.clear();
    log_.clear();
    kinds_.clear();
    classes_.clear();
    hotRow_ = -1;
    model_.Reset();
}

TListNode* TNWTrusteeList::ItemNode(int row) const
{
    return row >= 0 && row < Count() ? rows_[row].get() : nullptr;
}

// Relies on parents standing above their children. A trustee carries the level of its own folder
// or file, so its limit is one higher: a trustee of level 2 takes the nearest row with a level
// under 3, a folder of level 2 the nearest under 2. Trustee rows are passed over and so never
// become parents.
TListNode* TNWTrusteeList::FindParent(int row, const TListNode& node) const
{
    const int level = IsTrustee(node) ? node.Level + 1 : node.Level;
    for (int r = row - 1; r >= 0; --r) {
        const TListNode& above = *rows_[r];
        if (!IsTrustee(above) && above.Level < level)
            return rows_[r].get();
    }
    return nullptr;
}

int TNWTrusteeList::ImageIndexOf(std::uint32_t objectId)
{
    // By id: the rows carry short names, which the directory need not
    // resolve from its default context.
    if (const auto known = kinds_.constFind(objectId); known != kinds_.cend())
        return *known;
    ConnHandleScope conn(ref_);
    const int kind = conn.isOpen() ? GetObjectKind(conn.handle(), objectId) : 0;
    kinds_.insert(objectId, kind);
    return kind;
}

QString TNWTrusteeList::ObjectClass(std::uint32_t objectId) const
{
    if (const auto known = classes_.constFind(objectId); known != classes_.cend())
        return *known;
    // The full name: the row's short one need not resolve from the default
    // context.
    QString name = GetObjectFullNameByRef(ref_, objectId);
    // The leading dot makes the name count from the root: ADMIN.ACME becomes .ADMIN.ACME.
    // Bracketed names such as [Public] stay as they are.
    if (!name.isEmpty() && !name.startsWith(u'.') && !name.startsWith(u'['))
        name.prepend(u'.');
    const QString objectClass = name.isEmpty() ? QString() : GetNDSObjectClass(treeName_, name);
    classes_.insert(objectId, objectClass);
    return objectClass;
}

void TNWTrusteeList::AddScannedNode(const TTrusteeNode& scanned)
{
    auto node = std::make_unique<TListNode>(scanned);
    node->Parent = FindParent(Count(), *node);
    node->ImageIndex = node->Kind == tnkFolder ? FolderImage : node->Kind == tnkFile ? FileImage : ImageIndexOf(node->ObjectID);
    rows_.push_back(std::move(node));
    model_.Inserted(Count() - 1);
}

// Walks up the Parent chain, putting names in front. A trustee starts from an empty string and so
// gets the path of its folder or file. A top name ending in a colon takes no backslash: A.TXT in
// WIN under SYS: becomes WIN\A.TXT, then SYS:WIN\A.TXT.
QString TNWTrusteeList::ItemPath(int row) const
{
    const TListNode* node = ItemNode(row);
    if (!node)
        return {};
    QString path = IsTrustee(*node) ? QString() : node->Name;
    for (const TListNode* p = node->Parent; p; p = p->Parent) {
        if (p->Parent || !p->Name.endsWith(u':'))
            path = p->Name + u'\\' + path;
        else
            path = p->Name + path;
    }
    if (path.endsWith(u'\\') && !(path.size() == 3 && path[1] == u':'))
        path.chop(1);
    return path;
}

QString TNWTrusteeList::RowText(int row) const
{
    const TListNode* node = ItemNode(row);
    if (!node)
        return {};
    if (mode_ == ttdIndent || IsTrustee(*node))
        return node->Name;
    return ItemPath(row);
}

// Trustee rows are skipped because their ItemPath equals that of the row they belong to.
int TNWTrusteeList::FindPath(const QString& path) const
{
    for (int r = 0; r < Count(); ++r)
        if (!IsTrustee(*rows_[r]) && ItemPath(r).compare(path, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// Trustees stand directly under their folder or file, so the search ends at the next row that is
// not a trustee.
int TNWTrusteeList::FindTrustee(const QString& path, std::uint32_t objectId) const
{
    const int at = FindPath(path);
    if (at < 0)
        return -1;
    for (int r = at + 1; r < Count() && IsTrustee(*rows_[r]); ++r)
        if (rows_[r]->ObjectID == objectId)
            return r;
    return -1;
}

void TNWTrusteeList::ShowError(const QString& message)
{
    if (OnError)
        OnError(message);
    else
        QMessageBox::critical(this, QApplication::applicationDisplayName(), QString(message).replace(u'\r', u'\n'));
}

// The row changes only if the server call raised nothing, so after a failed write it still shows
// the old rights. Trustee rows write an assignment, the others their inherited rights mask.
bool TNWTrusteeList::SetRights(int row, std::uint16_t rights)
{
    TListNode* node = ItemNode(row);
    if (!node)
        return false;
    try {
        const QString path = ItemPath(row);
        if (IsTrustee(*node))
            SetTrustee(ref_, path, node->ObjectID, rights);
        else
            SetInheritedRightsMask(ref_, path, node->Kind == tnkFile, rights);
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
        return false;
    }
    node->Rights = rights;
    modified_ = true;
    model_.Changed(row);
    if (OnChanged)
        OnChanged();
    return true;
}

// Exceptions are not caught here but go to the caller. An overwritten trustee gets no log entry:
// its row still has InitialRights, from which Undo restores it.
void TNWTrusteeList::AddTrustee(const QString& path, std::uint32_t objectId, bool log, std::uint16_t rights)
{
    const int at = FindPath(path);
    const int existing = FindTrustee(path, objectId);
    if (existing >= 0) {
        SetTrustee(ref_, path, objectId, rights);
        rows_[existing]->Rights = rights;
        model_.Changed(existing);
    } else {
        SetTrustee(ref_, path, objectId, rights);
        if (at < 0) {
            // No row to put it under: the list is read again.
            SetPath(scanner_->Path());
            return;
        }
        auto node = std::make_unique<TListNode>();
        node->Kind = tnkTrustee;
        node->ObjectID = objectId;
        node->Name = GetObjectNameByRef(ref_, objectId);
        node->Level = rows_[at]->Level;
        node->Parent = rows_[at].get();
        node->ImageIndex = ImageIndexOf(node->ObjectID);
        node->Rights = rights;
        node->InitialRights = 0;
        // The new row goes behind the last trustee of this folder or file, which keeps them in one
        // unbroken run for FindTrustee.
        int insert = at + 1;
        while (insert < Count() && IsTrustee(*rows_[insert]))
            ++insert;
        rows_.insert(rows_.begin() + insert, std::move(node));
        model_.Inserted(insert);
        if (log)
            log_.append({true, objectId, rights, path});
    }
    modified_ = true;
    if (OnChanged)
        OnChanged();
}

// RemoveTrustee passes only trustee rows. No row has one as its Parent, so erasing it leaves no
// dangling pointer, and the unique_ptrs that shift down keep the addresses of the other nodes.
void TNWTrusteeList::RemoveRow(int row)
{
    model_.BeginRemove(row);
    rows_.erase(rows_.begin() + row);
    model_.EndRemove();
    if (hotRow_ >= Count())
        hotRow_ = -1;
}

// The removal itself does not use rights; they go into the log as what Undo gives back.
void TNWTrusteeList::RemoveTrustee(const QString& path, std::uint32_t objectId, bool log, std::uint16_t rights)
{
    ::DeleteTrustee(ref_, path, objectId);
    if (log)
        log_.append({false, objectId, rights, path});
    const int row = FindTrustee(path, objectId);
    if (row >= 0)
        RemoveRow(row);
    modified_ = true;
    if (OnChanged)
        OnChanged();
}

QList<int> TNWTrusteeList::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TNWTrusteeList::DeleteSelected()
{
    const int current = currentIndex().row();
    // The rows to go, taken before any goes: removing shifts the rest.
    struct Doomed {
        QString path;
        std::uint32_t id;
        // Taken from InitialRights, not the edited Rights, so that Undo does not bring back the
        // edits.
        std::uint16_t initial;
    };
    QList<Doomed> doomed;
    for (int row : SelectedRows())
        if (IsTrustee(*rows_[row]))
            doomed.append({ItemPath(row), rows_[row]->ObjectID, rows_[row]->InitialRights});
    for (const Doomed& d : doomed)
        RemoveTrustee(d.path, d.id, true, d.initial);
    // The current row keeps its index or moves up to the last one: index 4 of 5 rows becomes 3
    // after one deletion.
    if (Count() > 0 && current >= 0)
        setCurrentIndex(model_.index(std::min(current, Count() - 1)));
}

// Each selected row flips its own bit, so a mixed selection stays mixed. Folder and file rows
// ignore button 7, which they lack.
void TNWTrusteeList::ToggleSelected(int button)
{
    if (button < 0 || button > 7)
        return;
    for (int row : SelectedRows())
        if (button < ButtonCount(row))
            SetRights(row, rows_[row]->Rights ^ RightsBits[button]);
}

// In a multiple selection the clicked row decides: if it lacks the right, the selected rows of its
// kind get it, otherwise they lose it. Trustees and masks are not changed together. A click on a
// row outside the selection flips that row alone.
void TNWTrusteeList::ClickRight(int row, int button)
{
    TListNode* node = ItemNode(row);
    if (!node || button < 0 || button >= ButtonCount(row))
        return;
    const std::uint16_t bit = RightsBits[button];
    const QList<int> selected = SelectedRows();
    if (selected.size() > 1 && selected.contains(row)) {
        const bool set = !(node->Rights & bit);
        for (int r : selected) {
            TListNode* other = rows_[r].get();
            if (IsTrustee(*other) != IsTrustee(*node))
                continue;
            SetRights(r, set ? (other->Rights | bit) : (other->Rights & ~bit));
        }
        return;
    }
    SetRights(row, node->Rights ^ bit);
}

// Rights are reset first, then the log is undone from its newest entry back. A trustee added and
// then deleted has two entries; reversed, they add it and remove it again, so it ends up absent.
void TNWTrusteeList::Undo()
{
    clearSelection();
    for (int r = 0; r < Count(); ++r)
        if (rows_[r]->Rights != rows_[r]->InitialRights)
            SetRights(r, rows_[r]->InitialRights);
    modified_ = false;
    while (!log_.isEmpty()) {
        const Change c = log_.last();
        if (c.added)
            RemoveTrustee(c.path, c.objectId, false, c.rights);
        else
            AddTrustee(c.path, c.objectId, false, c.rights);
        log_.removeLast();
    }
    // The calls in the loop set modified_ again.
    modified_ = false;
    if (OnChanged)
        OnChanged();
}

void TNWTrusteeList::GetPaths(QStringList& paths) const
{
    paths.clear();
    for (int r = 0; r < Count(); ++r)
        if (!IsTrustee(*rows_[r]))
            paths << ItemPath(r);
}

void TNWTrusteeList::DeselectAll()
{
    clearSelection();
}

QSize TNWTrusteeList::RightsButtonSize() const
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics m(bold);
    return {m.horizontalAdvance(u'W') + 5, m.boundingRect(QStringLiteral("Wg")).height() + 5};
}

// Trustees have eight buttons, inherited masks seven. A row out of range gives 0, so loops over
// its buttons do nothing.
int TNWTrusteeList::ButtonCount(int row) const
{
    const TListNode* node = ItemNode(row);
    return !node ? 0 : IsTrustee(*node) ? 8 : 7;
}

// With names 200 wide and buttons 20 wide, button 2 starts 200 + 3 + 2 * 23 = 249 from the row's
// left edge.
QRect TNWTrusteeList::ButtonRect(int row, int button) const
{
    const QRect r = visualRect(model_.index(row));
    const QSize b = RightsButtonSize();
    return {r.left() + nameWidth_ + 3 + (b.width() + 3) * button, r.top() + 1, b.width(), b.height()};
}

int TNWTrusteeList::ButtonAt(int row, const QPoint& pos) const
{
    for (int b = 0; b < ButtonCount(row); ++b)
        if (ButtonRect(row, b).contains(pos))
            return b;
    return -1;
}

// State 1 is a button under a held mouse, 2 one merely hovered over, 0 none. During a press that
// began on the buttons the base class gets no moves, so it cannot drag out a selection.
void TNWTrusteeList::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = indexAt(pos).row();
    const int button = row >= 0 ? ButtonAt(row, pos) : -1;
    const int state = button < 0 ? 0 : (mouseDown_ ? 1 : 2);
    if (row != hotRow_ || button != hotButton_ || state != hotState_) {
        hotRow_ = row;
        hotButton_ = button;
        hotState_ = state;
        viewport()->update();
    }
    if (pressRow_ < 0)
        QListView::mouseMoveEvent(event);
}

// The whole strip from first to last button is taken, gaps included. Passed on to QListView, a
// plain press would reduce a multiple selection to one row, and ClickRight could no longer change
// the rows together.
void TNWTrusteeList::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int row = indexAt(pos).row();
    pressRow_ = -1;
    if (event->button() == Qt::LeftButton && row >= 0 && ButtonCount(row) > 0) {
        const QRect first = ButtonRect(row, 0);
        const QRect last = ButtonRect(row, ButtonCount(row) - 1);
        if (pos.x() >= first.left() && pos.x() <= last.right()) {
            // A press on the buttons leaves the selection alone.
            mouseDown_ = true;
            pressRow_ = row;
            hotRow_ = row;
            hotButton_ = ButtonAt(row, pos);
            hotState_ = hotButton_ < 0 ? 0 : 1;
            viewport()->update();
            return;
        }
    }
    QListView::mousePressEvent(event);
}

// What counts is the button under the pointer on release, so letting go beside the buttons changes
// no rights.
void TNWTrusteeList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    mouseDown_ = false;
    if (pressRow_ >= 0 && event->button() == Qt::LeftButton) {
        const int row = indexAt(pos).row();
        pressRow_ = -1;
        if (row >= 0) {
            const int button = ButtonAt(row, pos);
            if (button >= 0)
                ClickRight(row, button);
        }
        viewport()->update();
        return;
    }
    pressRow_ = -1;
    QListView::mouseReleaseEvent(event);
}

void TNWTrusteeList::leaveEvent(QEvent* event)
{
    hotRow_ = -1;
    hotButton_ = -1;
    hotState_ = 0;
    viewport()->update();
    QListView::leaveEvent(event);
}

void TNWTrusteeList::keyPressEvent(QKeyEvent* event)
{
    // Alt and a letter of "RWCEMFAS" flips that right on the selected rows.
    if (event->modifiers() == Qt::AltModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z) {
        // Qt's codes for letter keys equal the character codes of the capitals, so the key
        // converts straight to a QChar; Alt+W finds index 1.
        const int button = QString::fromLatin1(RightsLetters).indexOf(QChar(event->key()));
        if (button >= 0) {
            ToggleSelected(button);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}

void TNWTrusteeList::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    UpdateExtent();
}

// sizeHint includes the name width, so a new width needs a new layout; the view also returns to
// its left edge.
void TNWTrusteeList::UpdateExtent()
{
    horizontalScrollBar()->setValue(0);
    doItemsLayout();
}

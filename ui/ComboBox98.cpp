/*
 * Turns typing in the edit field into a proposal taken from the items. A key press is noted by the
 * event filter, the edit then reports the new text, and OnTextEdited runs Change, which announces
 * the change and completes the text while typing_ is set. Picking an item also runs Change, but
 * with typing_ clear, so nothing is completed. Qt's own completer is removed at several points,
 * since it would compete with this one.
 */
#include "ui/ComboBox98.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>

TComboBox98::TComboBox98(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    // Return confirms the text; it does not add it to the items.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this] { Change(); });
    if (lineEdit())
        AttachLineEdit(lineEdit());
    RemoveQtCompleter();
}

void TComboBox98::SetComplete(bool on)
{
    complete_ = on;
    RemoveQtCompleter();
}

QStringList TComboBox98::Items() const
{
    QStringList items;
    items.reserve(count());
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TComboBox98::SetItems(const QStringList& items)
{
    // Clearing and refilling the items can alter the edit text, so it is saved and put back.
    // setEditText does not raise textEdited, so no completion starts.
    const QString text = currentText();
    clear();
    addItems(items);
    if (isEditable())
        setEditText(text);
}

// An item equal to the text ends the search with an empty rest, so a longer item after it is not
// proposed. An empty UpperText matches the first item in full.
QString TComboBox98::FindCompletion(const QStringList& strings, const QString& upperText)
{
    for (const QString& s : strings)
        if (s.toUpper().startsWith(upperText))
            return s.mid(upperText.size());
    return QString();
}

QString TComboBox98::GetCompletion()
{
    return FindCompletion(Items(), currentText().toUpper());
}

void TComboBox98::Change()
{
    Q_EMIT changed();
    if (typing_)
        CompleteTypedText();
}

void TComboBox98::CompleteTypedText()
{
    QLineEdit* edit = lineEdit();
    if (!complete_ || !edit || lastKey_ == Qt::Key_Backspace || lastKey_ == Qt::Key_Delete)
        return;
    // Read after changed() has fired, so text altered by a listener is what gets completed.
    const QString text = edit->text();
    // An emptied box is left empty rather than filled with the first item.
    if (text.isEmpty() || text.size() < minLengthComplete_)
        return;
    QString completeWith = GetCompletion();
    if (completeWith.isEmpty())
        return;
    bool doComplete = true;
    if (onComplete_)
        onComplete_(this, lastKey_, completeWith, doComplete);
    if (!doComplete || completeWith.isEmpty())
        return;
    const int typed = int(text.size());
    // setText does not raise textEdited, so this cannot start another round. For "se" and "rver1"
    // the selection starts at 2 and covers 5 characters.
    edit->setText(text + completeWith);
    edit->setSelection(typed, int(completeWith.size()));
}

void TComboBox98::OnTextEdited()
{
    // The destructor clears the flag even when an overridden Change throws.
    struct ResetTyping {
        bool& flag;
        ~ResetTyping() { flag = false; }
    } reset{typing_};
    typing_ = true;
    Change();
}

void TComboBox98::AttachLineEdit(QLineEdit* edit)
{
    // An edit can arrive here from both the constructor and childEvent; a second connection would
    // run Change twice per keystroke.
    if (!edit || attached_ == edit)
        return;
    attached_ = edit;
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &TComboBox98::OnTextEdited);
}

void TComboBox98::RemoveQtCompleter()
{
    // QComboBox gives every new edit field an inline completer of its own.
    if (complete_ && lineEdit() && lineEdit()->completer())
        lineEdit()->setCompleter(nullptr);
}

void TComboBox98::childEvent(QChildEvent* event)
{
    QComboBox::childEvent(event);
    // An edit created with this box as its parent is not yet a QLineEdit when the event arrives,
    // so the cast gives null; the constructor attaches its own edit for that reason.
    if (event->type() == QEvent::ChildAdded)
        if (auto* edit = qobject_cast<QLineEdit*>(event->child()))
            AttachLineEdit(edit);
}

void TComboBox98::showEvent(QShowEvent* event)
{
    RemoveQtCompleter();
    QComboBox::showEvent(event);
}

bool TComboBox98::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            // The filter sees the key before the edit does, so lastKey_ is current by the time
            // textEdited fires.
            RemoveQtCompleter();
            lastKey_ = static_cast<QKeyEvent*>(event)->key();
        } else if (event->type() == QEvent::FocusIn) {
            RemoveQtCompleter();
        }
    }
    return QComboBox::eventFilter(watched, event);
}

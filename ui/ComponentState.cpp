/*
 * Carries chosen properties of a form's controls to the registry and back. An event filter on the
 * form drives it: the first Show while active calls RestoreState, and a Hide after that calls
 * SaveState. Both take the stored entries in list order, split each into control and property,
 * look the control up with FindControl and go through ReadProperty or WriteProperty. Section,
 * storage and entry names must therefore be set before the form is shown.
 */
#include "ui/ComponentState.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QEvent>
#include <QListWidget>
#include <QMetaProperty>
#include <QWidget>

namespace {

// The Qt name of a stored property name ("Checked" is "checked"); the name
// itself when the object has it.
QByteArray QtPropertyName(const QObject* control, const QString& property)
{
    // Tries the name as given, then with a lower-case first letter, then as a dynamic property, so
    // a declared property wins over a dynamic one. An empty result means none matched; callers
    // must test for it, because setProperty with an undeclared name would add a new dynamic
    // property.
    const QMetaObject* meta = control->metaObject();
    const QByteArray exact = property.toLatin1();
    if (meta->indexOfProperty(exact.constData()) >= 0)
        return exact;
    QByteArray lower = exact;
    if (!lower.isEmpty())
        lower[0] = char(QChar::toLower(uchar(lower[0])));
    if (meta->indexOfProperty(lower.constData()) >= 0)
        return lower;
    if (control->dynamicPropertyNames().contains(exact))
        return exact;
    return QByteArray();
}

bool IsItems(const QString& property) { return property.compare(QLatin1String("Items"), Qt::CaseInsensitive) == 0; }
bool IsText(const QString& property) { return property.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0; }

QString ToRegistryText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Seventeen significant digits are enough for a double to read back unchanged, so 0.1 is
    // stored as 0.10000000000000001.
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 17);
    default: return value.toString();
    }
}

// The stored text converted to the type of the current value.
QVariant FromRegistryText(const QString& text, int typeId, bool& ok)
{
    ok = true;
    // The current value's type picks the parser. ok turns false for text that does not parse, such
    // as "abc" for an int, and stays true for types not listed, whose text is passed on for
    // setProperty to convert.
    switch (typeId) {
    case QMetaType::Bool:
        // "1" and "0" are accepted as well because RestoreState hands integer values over as
        // decimal text.
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1"))
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || text == QLatin1String("0"))
            return false;
        ok = false;
        return {};
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
        return text.toInt(&ok);
    case QMetaType::UInt:
    case QMetaType::UShort:
        return text.toUInt(&ok);
    case QMetaType::LongLong: return text.toLongLong(&ok);
    case QMetaType::ULongLong: return text.toULongLong(&ok);
    case QMetaType::Double:
    case QMetaType::Float: return text.toDouble(&ok);
    default: return text;
    }
}

} // namespace

TxOvcComponentState::TxOvcComponentState(QWidget* form) : QObject(form), form_(form) {}

void TxOvcComponentState::SetStorage(platform::RegRoot root, const QString& key)
{
    root_ = root;
    key_ = key;
}

// Only sets the flag and adds or removes the event filter. Turning it on for a form already
// visible restores nothing until the next Show event.
void TxOvcComponentState::SetActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    if (!form_)
        return;
    if (on)
        form_->installEventFilter(this);
    else
        form_->removeEventFilter(this);
}

QString TxOvcComponentState::SectionPath() const
{
    QString path = key_;
    // The separator goes in only when the key is not empty and does not already end in one: "A"
    // and "B" give "A\B", and so do "A\" and "B".
    if (!section_.isEmpty())
        path += (path.isEmpty() || path.endsWith(QLatin1Char('\\')) ? QString() : QStringLiteral("\\")) + section_;
    return path;
}

QObject* TxOvcComponentState::FindControl(const QString& name) const
{
    if (!form_)
        return nullptr;
    if (form_->objectName().compare(name, Qt::CaseInsensitive) == 0)
        return form_;
    const QList<QObject*> children = form_->findChildren<QObject*>();
    for (QObject* child : children)
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

QVariant TxOvcComponentState::ReadProperty(const QObject* control, const QString& property)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        if (IsItems(property)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            return items;
        }
        if (IsText(property))
            return combo->currentText();
    }
    if (const auto* list = qobject_cast<const QListWidget*>(control); list && IsItems(property)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }
    const QByteArray name = QtPropertyName(control, property);
    return name.isEmpty() ? QVariant() : control->property(name.constData());
}

bool TxOvcComponentState::WriteProperty(QObject* control, const QString& property, const QVariant& value)
{
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        if (IsItems(property)) {
            // clear also empties the edit text of an editable box, so the text is read first and
            // put back once the new items are in.
            const QString text = combo->currentText();
            combo->clear();
            combo->addItems(value.toStringList());
            if (combo->isEditable())
                combo->setEditText(text);
            return true;
        }
        // A box that is not editable takes the text only when an item matches it, so its "Items"
        // entry must come before its "Text" entry in the stored list.
        if (IsText(property)) {
            if (combo->isEditable())
                combo->setEditText(value.toString());
            else
                combo->setCurrentText(value.toString());
            return true;
        }
    }
    if (auto* list = qobject_cast<QListWidget*>(control); list && IsItems(property)) {
        list->clear();
        list->addItems(value.toStringList());
        return true;
    }
    const QByteArray name = QtPropertyName(control, property);
    if (name.isEmpty())
        return false;
    const QVariant current = control->property(name.constData());
    // Registry text has to be brought to the property's own type: "12" becomes the number 12 for
    // an int property. Text that does not convert leaves the property as it was.
    if (value.typeId() == QMetaType::QString && current.isValid() && current.typeId() != QMetaType::QString) {
        bool ok = false;
        const QVariant converted = FromRegistryText(value.toString(), current.typeId(), ok);
        return ok && control->setProperty(name.constData(), converted);
    }
    return control->setProperty(name.constData(), value);
}

void TxOvcComponentState::RestoreState()
{
    const std::optional<platform::RegistryKey> key = platform::RegistryKey::open(root_, SectionPath());
    if (key) {
        for (const QString& entry : storedProperties_) {
            // Splitting at the last dot lets an object name contain dots: "a.b.Checked" is the
            // property "Checked" of "a.b". An entry without a dot (-1) or with nothing before it
            // (0) is skipped.
            const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
            QObject* control = dot > 0 ? FindControl(entry.left(dot)) : nullptr;
            if (!control)
                continue;
            const QString property = entry.mid(dot + 1);
            switch (key->valueType(entry)) {
            case platform::RegType::String: WriteProperty(control, property, key->readString(entry)); break;
            case platform::RegType::MultiString:
                WriteProperty(control, property, key->readMultiString(entry));
                break;
            case platform::RegType::Integer:
                WriteProperty(control, property, QString::number(key->readInteger(entry)));
                break;
            default: break;
            }
        }
        if (storesPlacement_ && form_ && key->valueType(QStringLiteral("Left")) == platform::RegType::Integer
            && key->valueType(QStringLiteral("Top")) == platform::RegType::Integer) {
            const QPoint at(key->readInteger(QStringLiteral("Left")), key->readInteger(QStringLiteral("Top")));
            if (QGuiApplication::screenAt(at))
                form_->move(at);
        }
    }
    Q_EMIT restoredState();
}

void TxOvcComponentState::SaveState()
{
    Q_EMIT beforeSaveState();
    std::optional<platform::RegistryKey> key;
    for (const QString& entry : storedProperties_) {
        const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
        const QObject* control = dot > 0 ? FindControl(entry.left(dot)) : nullptr;
        if (!control)
            continue;
        const QVariant value = ReadProperty(control, entry.mid(dot + 1));
        if (!value.isValid())
            continue;
        // The key is created at the first value to write, so a form with nothing to store adds no
        // empty key.
        if (!key)
            key = platform::RegistryKey::create(root_, SectionPath());
        if (value.typeId() == QMetaType::QStringList)
            key->writeMultiString(entry, value.toStringList());
        else
            key->writeString(entry, ToRegistryText(value));
    }
    if (storesPlacement_ && form_) {
        if (!key)
            key = platform::RegistryKey::create(root_, SectionPath());
        key->writeInteger(QStringLiteral("Left"), form_->pos().x());
        key->writeInteger(QStringLiteral("Top"), form_->pos().y());
    }
}

bool TxOvcComponentState::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && active_) {
        if (event->type() == QEvent::Show && !restored_) {
            // Set before the restore so that a Show arriving during it does not start another. It
            // is never reset: later shows keep the controls as they are. A Hide before the first
            // restore saves nothing, so it cannot overwrite stored values with the form's
            // defaults.
            restored_ = true;
            RestoreState();
        } else if (event->type() == QEvent::Hide && restored_) {
            SaveState();
        }
    }
    return QObject::eventFilter(watched, event);
}

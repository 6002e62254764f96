/*
 * Carries widget properties between a form and its settings storage as text. LoadState and
 * SaveState both parse Aliases anew, find each widget by object name and go through Qt's property
 * system, so no widget class is known here. The owner sets Aliases and Storage and calls LoadState
 * itself; saving also happens through the event filter once a close is accepted. A value that
 * cannot be applied or written is reported, and the loop goes on with the next alias.
 */
#include "monitor/app/ConfigFormState.h"

#include "monitor/settings/ConfigStorage.h"

#include <QCloseEvent>
#include <QMetaProperty>
#include <QWidget>

#include <cstdio>

TConfigFormState::TConfigFormState(QWidget* form) : QObject(form), form_(form)
{
    // Without a form, loading and saving do nothing.
    Active = form != nullptr;
    if (form)
        form->installEventFilter(this);
}

// "Rate=edRate,Value" gives the storage name Rate, the widget edRate and the property Value. The
// comma is searched behind the equals sign only. Lines without either sign, or with nothing before
// the equals sign, are dropped silently.
QList<TConfigFormState::Alias> TConfigFormState::ParsedAliases() const
{
    QList<Alias> aliases;
    for (const QString& line : Aliases) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const qsizetype comma = line.indexOf(QLatin1Char(','), equals + 1);
        if (equals <= 0 || comma <= equals)
            continue;
        aliases.append({line.left(equals).trimmed(), line.mid(equals + 1, comma - equals - 1).trimmed(),
                        line.mid(comma + 1).trimmed()});
    }
    return aliases;
}

QObject* TConfigFormState::FindWidget(const QString& name) const
{
    if (!form_)
        return nullptr;
    // findChild looks at descendants only, so an alias for the form's own property needs this
    // check.
    if (form_->objectName() == name)
        return form_;
    return form_->findChild<QObject*>(name);
}

void TConfigFormState::Report(const QString& text)
{
    if (OnError)
        OnError(text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

void TConfigFormState::LoadState()
{
    if (!Active || !Storage)
        return;
    Storage->Open();
    for (const Alias& a : ParsedAliases()) {
        QObject* widget = FindWidget(a.widgetName);
        if (!widget)
            continue;
        const int index = widget->metaObject()->indexOfProperty(a.property.toLatin1().constData());
        if (index < 0)
            continue; // a property the widget does not have
        // An empty text counts as not stored, and the widget keeps the value it has.
        const QString text = Storage->ReadString(a.storageName, QString());
        if (text.isEmpty())
            continue;
        const QMetaProperty property = widget->metaObject()->property(index);
        QVariant value = text;
        const int type = property.metaType().id();
        if (type == QMetaType::Double || type == QMetaType::Float) {
            bool ok = false;
            const double number = QLocale::c().toDouble(text, &ok);
            if (!ok) {
                Report(QStringLiteral("'%1' is not a valid floating point value").arg(text));
                continue;
            }
            value = number;
        } else if (type == QMetaType::Bool) {
            // Anything but "True", in whatever letter case, reads as false.
            value = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        }
        // Other types arrive as text and are converted by Qt, "12" to the number 12 for an integer
        // property; write returns false when that fails.
        if (!property.write(widget, value))
            Report(QStringLiteral("Invalid property value %1 for %2.%3").arg(text, a.widgetName, a.property));
    }
    Storage->Close();
    if (OnAfterLoad)
        OnAfterLoad();
}

void TConfigFormState::SaveState()
{
    if (!Active || !Storage)
        return;
    // Runs before any widget is read, so the callback can still bring their properties up to date.
    if (OnBeforeSave)
        OnBeforeSave();
    Storage->Open();
    for (const Alias& a : ParsedAliases()) {
        QObject* widget = FindWidget(a.widgetName);
        if (!widget)
            continue;
        const QVariant value = widget->property(a.property.toLatin1().constData());
        if (!value.isValid())
            continue;
        QString text;
        const int type = value.metaType().id();
        // Fifteen significant digits keep 0.1 as "0.1" instead of showing its binary rounding
        // error.
        if (type == QMetaType::Double || type == QMetaType::Float)
            text = QLocale::c().toString(value.toDouble(), 'g', 15);
        else if (type == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            text = value.toString();
        // Caught for each value, so one failed write neither loses the others nor skips Close.
        try {
            Storage->WriteValue(a.storageName, text);
        } catch (const std::exception& e) {
            Report(QString::fromUtf8(e.what()));
        }
    }
    Storage->Close();
}

bool TConfigFormState::eventFilter(QObject* watched, QEvent* event)
{
    // The form's own closeEvent runs after this filter: its answer is seen
    // once the event has been delivered, so the save waits for it.
    if (watched == form_ && event->type() == QEvent::Close) {
        form_->removeEventFilter(this);
        // QWidget's event is protected while QObject's is public; the virtual call still reaches
        // the form's closeEvent.
        const bool delivered = static_cast<QObject*>(form_)->event(event);
        form_->installEventFilter(this);
        if (delivered && event->isAccepted())
            SaveState();
        // The event has been delivered above; returning false would deliver it a second time.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

/*
 * Passes change notices from file operations to the registered objects whose folder matches. The
 * three notice methods work out a folder and go through Dispatch, which picks the listeners and
 * casts each to the interface the notice needs. Matching compares plain text apart from case, so
 * both sides must be in the ListenedForm shape: AddListener stores it, and the notice methods
 * produce it.
 */
#include "netware/filescore/FileNotificator.h"

#include "foundation/Exception.h"
#include "foundation/FatalError.h"

#include <QCoreApplication>

#include <exception>

QString TFileNotificator::ListenedForm(const QString& directory)
{
    QString form = directory;
    while (form.endsWith(u'\\'))
        form.chop(1);
    return form;
}

QString TFileNotificator::DirectoryOf(const QString& path)
{
    QString trimmed = path;
    // A folder given with its trailing '\' is still the folder itself.
    while (trimmed.endsWith(u'\\'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'\\');
    const qsizetype colon = trimmed.lastIndexOf(u':');
    if (slash < 0 && colon < 0)
        return {};
    // The separator furthest right decides. In "SYS:A.TXT" it is the colon, which stays: "SYS:".
    // In "SYS:\A.TXT" it is the backslash, which goes, giving "SYS:" as well.
    if (colon > slash)
        return trimmed.left(colon + 1);
    return ListenedForm(trimmed.left(slash));
}

bool TFileNotificator::SameDirectory(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void TFileNotificator::AddListener(const QString& directory, QObject* control)
{
    if (!control)
        return;
    const QString form = ListenedForm(directory);
    // Just the pair of object and folder must be unique; one object may listen to several folders.
    for (const Listener& listener : listeners_)
        if (listener.control == control && SameDirectory(listener.directory, form))
            return;
    listeners_.append({form, control});
}

void TFileNotificator::RemoveListener(const QObject* control)
{
    listeners_.removeIf([control](const Listener& listener) {
        // Entries whose object has been destroyed go too, whichever control was asked for.
        return listener.control.isNull() || listener.control.data() == control;
    });
}

template <typename Interface, typename Call>
void TFileNotificator::Dispatch(const QString& directory, Call call)
{
    // Notices are dropped while disabled, not queued. Switching off between BeginChanges and
    // EndChanges would keep the closing call from the views.
    if (!enabled_)
        return;
    // A listener may register or unregister while it is called: walk a copy,
    // and skip the entries that went meanwhile.
    const QList<Listener> snapshot = listeners_;
    for (const Listener& listener : snapshot) {
        // An empty listener folder matches every notice, so an object registered for "" and for
        // the changed folder is called twice.
        if (!listener.directory.isEmpty() && !SameDirectory(listener.directory, directory))
            continue;
        QObject* control = listener.control.data();
        if (!control)
            continue;
        auto* target = dynamic_cast<Interface*>(control);
        if (!target)
            continue;
        try {
            call(*target);
        } catch (const std::exception& e) {
            // One view failing must not keep the others stale.
            ShowMessageBox(ExceptionMessage(e), QCoreApplication::applicationName(), MessageBoxKind::Error);
        }
    }
    // Sweeps the live list, not the copy, so registrations made during the calls survive.
    listeners_.removeIf([](const Listener& listener) { return listener.control.isNull(); });
}

void TFileNotificator::BeginChanges(const QString& folder)
{
    Dispatch<IFileChangeBatch>(ListenedForm(folder), [](IFileChangeBatch& batch) { batch.BeginFileChanges(); });
}

void TFileNotificator::EndChanges(const QString& folder)
{
    Dispatch<IFileChangeBatch>(ListenedForm(folder), [](IFileChangeBatch& batch) { batch.EndFileChanges(); });
}

void TFileNotificator::NotifyChange(FileChangeKind kind, const QString& fileName, const TNWEntryInfo* entry,
                                    const QString& newName)
{
    // Delivery happens inside this call, so entry must stay valid until it returns.
    Dispatch<IFileChangeSink>(DirectoryOf(fileName), [&](IFileChangeSink& sink) { sink.FileChanged(kind, fileName, entry, newName); });
}

TFileNotificator& FileNotificator()
{
    static TFileNotificator instance;
    return instance;
}

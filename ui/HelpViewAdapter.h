#pragma once
// Routes every HTML Help call of the program to a HelpView object: a help
// viewer process (Vuedoc) of the program's own, so that help windows live
// outside the program. The object is created on the first help request,
// registering Vuedoc first when that is what it lacks, and created again
// once when its process has gone.
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace helpview {
class HelpViewObject;
}
class THelpManager;

// Makes the HelpView objects; by default helpview::HelpViewObject::create.
using THelpViewFactory = std::function<std::unique_ptr<helpview::HelpViewObject>()>;
// An empty factory restores the default.
void SetHelpViewFactory(THelpViewFactory factory);

// Points HtmlHelpEntry at HtmlHelpViaServer.
void InstallHelpViewHook();

// The HTML Help call through the help viewer: the file expanded to a full
// path (a relative one against the current folder), the object created
// when there is none (its failure reaches the caller), the call made
// without the caller's window, and when the viewer has gone, one new
// object and one repeated call. Failures of the call itself are swallowed.
// Returns the help window's number, 0 when nothing was shown, -1 when the
// help file cannot be shown.
qint32 HtmlHelpViaServer(quintptr caller, const QString& file, qint32 command, const QVariant& data);

// Creates the object; when that fails because Vuedoc is not registered or
// cannot start, registers it and tries once more, raising that attempt's
// failure (helpview::HelpViewError).
void CreateHelpViewObject();
// Runs "<program folder>/Vuedoc /regserver" and waits up to 2 s for it;
// does nothing when the program is not there.
void RegisterHelpViewServer();
// The current object; null before the first help request.
helpview::HelpViewObject* CurrentHelpViewObject();
// Releases the object (its process ends) and empties HtmlHelpEntry.
void ReleaseHelpViewObject();

// The help integration and the adapter together, as programs start and end
// them: InitHtmlHelp (with the program's help system) and
// InstallHelpViewHook; ReleaseHelpViewObject and DoneHtmlHelp.
void InitHelpViewer(THelpManager& help);
void DoneHelpViewer();

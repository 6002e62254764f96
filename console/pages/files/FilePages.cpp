/*
 * Adds two factories to the given registry, keyed by sub-page id; each one builds a new form under
 * the owner it is handed and moves the shell and connection into it, so registering creates no
 * form.
 */
#include "console/pages/files/FilePages.h"

#include "console/pages/files/FileEditForm.h"
#include "console/pages/files/SearchPathForm.h"

void RegisterFilePages(TConfigSubPages& subPages)
{
    subPages.Register(subpage::FileEdit, [](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                            std::shared_ptr<IKLConnection> connection) {
        return new TFileEditForm(owner, std::move(shell), std::move(connection));
    });
    subPages.Register(subpage::SearchPath, [](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                              std::shared_ptr<IKLConnection> connection) {
        return new TSearchPathForm(owner, std::move(shell), std::move(connection));
    });
}

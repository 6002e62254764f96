#include "console/pages/files/FilePages.h"

#include "console/pages/files/FileEditForm.h"
#include "console/pages/files/SearchPathForm.h"

void RegisterFilePages()
{
    TConfigSubPages::Register(subpage::FileEdit, [](QWidget* owner) { return new TFileEditForm(owner); });
    TConfigSubPages::Register(subpage::SearchPath, [](QWidget* owner) { return new TSearchPathForm(owner); });
}

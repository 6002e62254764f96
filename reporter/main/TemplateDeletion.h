#pragma once
// Deleting a template's folder with the reports under it. The reports go
// first and the template file last, so a report that cannot be deleted
// leaves the template in place and still listed. Links are removed, never
// followed.
#include <QString>

// True when the whole folder is gone; otherwise false with the reason in
// error (the first entry that could not be deleted stops the deletion).
bool DeleteTemplateFolder(const QString& folder, QString* error);

#pragma once
// Whether a template of the store already has a name, as the pickers ask
// before a new template takes it (names compared ignoring case).
#include <QString>

inline const QString OverwriteTemplateQuestion =
    QStringLiteral("Template with this name already exists.\nDo you want to overwrite it?");

// The id of the first template (in name order) with the name; 0 when none.
qint32 FindTemplateByName(const QString& name);

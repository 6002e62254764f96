#pragma once
// Counter values as the views show them: whole numbers with the thousands
// separator of the user's locale ("###,###,###,##0").
#include <QString>
#include <QtGlobal>

QString FormatCount(qint64 value);
// The value rounded to the nearest integer (halves away from zero), then
// as FormatCount.
QString FormatCount(double value);

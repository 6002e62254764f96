#pragma once
// QScintilla's headers use Qt's plain keywords, which this build turns off
// (QT_NO_KEYWORDS): they are lent to it for the includes only.
#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals

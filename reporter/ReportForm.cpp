/*
 * Gives the window interface its one out-of-line member, the defaulted destructor.
 */
#include "reporter/ReportForm.h"

IReportForm::~IReportForm() = default;

/*
 * Resets a search request and switches off its date and size tests, whose zero values would stand
 * for real tests.
 */
#include "netware/filescore/SearchCtrl.h"

void InitSearchCtrl(TSearchCtrl& ctrl)
{
    ctrl = TSearchCtrl{};
    ctrl.DateKind = searchctrl::NoDateTest;
    ctrl.SizeRelation = searchctrl::NoSizeTest;
}

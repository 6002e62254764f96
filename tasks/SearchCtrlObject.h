#pragma once
// One stored search of a report task: a search request with its two mask
// lists, written into the task file field by field.
#include "netware/filescore/SearchCtrl.h"

template <class Record>
class TTaskFields;

class TSearchCtrlObject {
public:
    // Both mask lists empty, both dates the moment of creation, no owner,
    // date, attribute or size test.
    TSearchCtrlObject();

    TSearchCtrl Ctrl;

    // The record's fields in the stored order, which keeps DateKind after
    // AttrRelation.
    static const TTaskFields<TSearchCtrlObject>& Fields();
};

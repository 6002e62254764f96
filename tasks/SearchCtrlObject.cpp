/*
 * Builds the in-memory form of one stored search and the table that maps it to the task file. The
 * constructor gives a new request values that switch its owner, date, attribute and size tests
 * off, while Fields() names each stored member of Ctrl in file order. Both work on the same Ctrl
 * record, so a stored member added to it needs an entry in the table and a sensible starting value
 * here.
 */
#include "tasks/SearchCtrlObject.h"

#include "platform/nwwire/DosDateTime.h"
#include "tasks/TaskFields.h"

#include <QDateTime>

TSearchCtrlObject::TSearchCtrlObject()
{
    const auto now = nwwire::dosdate::fromDateTime(QDateTime::currentDateTime());
    // The DOS date goes into the upper 16 bits and the time into the lower 16, so a later moment
    // is also a larger number. Date 0x5821 with time 0x6000 gives 0x58216000. The cast comes
    // before the shift so that it is done in unsigned 32-bit arithmetic.
    const std::uint32_t stamp = (std::uint32_t(now.date) << 16) | now.time;
    Ctrl.Date1 = stamp;
    Ctrl.Date2 = stamp;
    Ctrl.OwnerKind = searchctrl::NoOwnerTest;
    Ctrl.OwnerRelation = 2;
    Ctrl.DateKind = searchctrl::NoDateTest;
    Ctrl.AttrMask = 0;
    Ctrl.AttrRelation = 2;
    Ctrl.DateRelation = 255;
    Ctrl.SizeRelation = searchctrl::NoSizeTest;
}

const TTaskFields<TSearchCtrlObject>& TSearchCtrlObject::Fields()
{
    // Built on the first call and shared by later ones. The order of the chained calls is the
    // stored order, so moving or inserting an entry changes the file layout.
    static const auto fields = TTaskFields<TSearchCtrlObject>().Within(
        &TSearchCtrlObject::Ctrl, TTaskFields<TSearchCtrl>()
                                      .String("path", &TSearchCtrl::Path)
                                      .String("text", &TSearchCtrl::Text)
                                      .Strings("masks", &TSearchCtrl::Masks)
                                      .Strings("exclude masks", &TSearchCtrl::ExcludeMasks)
                                      .Byte("subdirectories", &TSearchCtrl::SubDirs)
                                      .Byte("spare flag 1", &TSearchCtrl::SpareFlag1)
                                      .Byte("legacy server", &TSearchCtrl::LegacyServer)
                                      .Byte("entry kinds", &TSearchCtrl::EntryKinds)
                                      .Byte("case sensitive", &TSearchCtrl::CaseSensitive)
                                      .Byte("spare flag 2", &TSearchCtrl::SpareFlag2)
                                      .Byte("owner kind", &TSearchCtrl::OwnerKind)
                                      .Byte("owner relation", &TSearchCtrl::OwnerRelation)
                                      .String("owner name", &TSearchCtrl::OwnerName)
                                      .UInt32("attribute value", &TSearchCtrl::AttrValue)
                                      .UInt32("attribute mask", &TSearchCtrl::AttrMask)
                                      .Byte("attribute relation", &TSearchCtrl::AttrRelation)
                                      .Byte("date kind", &TSearchCtrl::DateKind)
                                      .Byte("date relation", &TSearchCtrl::DateRelation)
                                      .UInt32("first date", &TSearchCtrl::Date1)
                                      .UInt32("second date", &TSearchCtrl::Date2)
                                      .Byte("size relation", &TSearchCtrl::SizeRelation)
                                      .UInt32("first size", &TSearchCtrl::Size1)
                                      .UInt32("second size", &TSearchCtrl::Size2));
    return fields;
}

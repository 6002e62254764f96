#include "tasks/SearchCtrlObject.h"

#include "platform/nwwire/DosDateTime.h"
#include "tasks/TaskStream.h"

#include <QDateTime>

TSearchCtrlObject::TSearchCtrlObject()
{
    const auto now = nwwire::dosdate::fromDateTime(QDateTime::currentDateTime());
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

void TSearchCtrlObject::SaveToStream(TTaskWriter& stream) const
{
    stream.WriteString(Ctrl.Path);
    stream.WriteString(Ctrl.Text);
    stream.WriteStrings(Ctrl.Masks);
    stream.WriteStrings(Ctrl.ExcludeMasks);
    for (std::uint8_t b : {Ctrl.SubDirs, Ctrl.SpareFlag1, Ctrl.LegacyServer, Ctrl.EntryKinds, Ctrl.CaseSensitive,
                           Ctrl.SpareFlag2, Ctrl.OwnerKind, Ctrl.OwnerRelation})
        stream.WriteByte(b);
    stream.WriteString(Ctrl.OwnerName);
    stream.WriteUInt32(Ctrl.AttrValue);
    stream.WriteUInt32(Ctrl.AttrMask);
    stream.WriteByte(Ctrl.AttrRelation);
    stream.WriteByte(Ctrl.DateKind);
    stream.WriteByte(Ctrl.DateRelation);
    stream.WriteUInt32(Ctrl.Date1);
    stream.WriteUInt32(Ctrl.Date2);
    stream.WriteByte(Ctrl.SizeRelation);
    stream.WriteUInt32(Ctrl.Size1);
    stream.WriteUInt32(Ctrl.Size2);
}

void TSearchCtrlObject::LoadFromStream(TTaskReader& stream)
{
    stream.ReadString(Ctrl.Path);
    stream.ReadString(Ctrl.Text);
    stream.ReadStrings(Ctrl.Masks);
    stream.ReadStrings(Ctrl.ExcludeMasks);
    for (std::uint8_t* b : {&Ctrl.SubDirs, &Ctrl.SpareFlag1, &Ctrl.LegacyServer, &Ctrl.EntryKinds,
                            &Ctrl.CaseSensitive, &Ctrl.SpareFlag2, &Ctrl.OwnerKind, &Ctrl.OwnerRelation})
        stream.ReadByte(*b);
    stream.ReadString(Ctrl.OwnerName);
    stream.ReadUInt32(Ctrl.AttrValue);
    stream.ReadUInt32(Ctrl.AttrMask);
    stream.ReadByte(Ctrl.AttrRelation);
    stream.ReadByte(Ctrl.DateKind);
    stream.ReadByte(Ctrl.DateRelation);
    stream.ReadUInt32(Ctrl.Date1);
    stream.ReadUInt32(Ctrl.Date2);
    stream.ReadByte(Ctrl.SizeRelation);
    stream.ReadUInt32(Ctrl.Size1);
    stream.ReadUInt32(Ctrl.Size2);
}

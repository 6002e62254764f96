// The object list source over a real storage: its manager, the one
// ItemDeleted per deletion carrying the key read before the object went,
// and rows written back in both forms.
#include "foundation/ListStorage.h"
#include "foundation/Packet.h"
#include "monitor/datalists/ObjDataListSource.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

class TRecord : public QObject {
public:
    TRecord(qint32 id = 0, const QString& name = {}) : Id(id), Name(name) {}
    qint32 Id;
    QString Name;
};

// Builds the column set that maps a TRecord to fields, with "Id" as the key column. Each cast is a
// static_cast without a check, so the storage under this adapter must hold TRecord objects.
std::shared_ptr<TObjColumnAdapter> Adapter(bool writable)
{
    std::vector<TObjColumn> columns = {
        {"Id", 3, [](const QObject& o) { return TPacketVariant(static_cast<const TRecord&>(o).Id); },
         [](QObject& o, const TPacketVariant& v) { static_cast<TRecord&>(o).Id = v.ToInt(); }},
        {"Name", 0, [](const QObject& o) { return TPacketVariant(static_cast<const TRecord&>(o).Name); },
         [](QObject& o, const TPacketVariant& v) { static_cast<TRecord&>(o).Name = v.ToString(); }},
        {"Parent", 6, [](const QObject&) { return TPacketVariant(); }, nullptr}, // never a field
    };
    // Stays empty when writable is false. The test expects a null manager then, even from a source
    // that was not created read-only.
    std::function<QObject*()> make;
    if (writable)
        make = [] { return new TRecord(); };
    return std::make_shared<TObjColumnAdapter>(std::move(columns), "Id", make);
}

struct Recorder : IDataListSourceSubscriber {
    void ItemChanged(qint32 key, const IPacket&) override { changed.push_back(key); }
    void ItemDeleted(qint32 key) override { deleted.push_back(key); }
    void Reset() override { ++resets; }
    std::vector<qint32> changed, deleted;
    int resets = 0;
};

TEST(ObjDataListSource, ManagersNotificationsAndWrites)
{
    auto storage = std::make_shared<TListStorage>();
    storage->Add(new TRecord(5, "five"));
    storage->Add(new TRecord(9, "nine"));

    auto readOnly = TObjDataListSource::Create(storage, true, nullptr, Adapter(true));
    EXPECT_EQ(readOnly->GetManager(), nullptr);
    auto noWriter = TObjDataListSource::Create(storage, false, nullptr, Adapter(false));
    EXPECT_EQ(noWriter->GetManager(), nullptr);

    auto source = TObjDataListSource::Create(storage, false, nullptr, Adapter(true));
    IPacket row;
    qint32 key = 0;
    EXPECT_EQ(source->GetItem(0, row, key), 1) << "no field list yet: no row";
    TFieldList fields;
    QString keyName;
    source->GetFields(fields, keyName);
    // Three columns go in and two fields come out, because the Parent column of type 6 is left
    // out. The call also has an effect: GetItem answers 1 before it and 0 after it.
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(keyName, "Id");
    EXPECT_EQ(source->GetItem(1, row, key), 0);
    EXPECT_EQ(key, 9);

    auto recorder = std::make_shared<Recorder>();
    source->Subscribe(recorder);
    // Index 0 holds record 5. Once it goes, record 9 moves down to index 0, where the later check
    // for "NINE" reads it.
    storage->Delete(0);
    EXPECT_EQ(recorder->deleted, std::vector<qint32>{5});

    auto manager = source->GetManager();
    ASSERT_NE(manager, nullptr);
    // Positional form, key -1: always a new object.
    TPacket positional;
    // The leading byte 0 marks the positional form, whose values follow in column order, Id and
    // then Name.
    positional.WriteByte(0);
    positional.WriteVariant(TPacketVariant(qint32(-1)));
    positional.WriteVariant(TPacketVariant("new"));
    EXPECT_EQ(manager->ApplyRow(-1, positional), 1);
    EXPECT_EQ(storage->Count(), 2);
    // Named form on an existing key changes that object.
    TPacket named;
    // The leading byte 1 marks the named form. The variable "name" still finds the column "Name",
    // so case does not matter.
    named.WriteByte(1);
    TPacketVars vars;
    vars.SetValue("name", TPacketVariant("NINE"));
    named.WritePacket(vars.SaveToPacket(), -1, false);
    EXPECT_EQ(manager->ApplyRow(9, named), 1);
    EXPECT_EQ(storage->ItemAs<TRecord>(0)->Name, "NINE");
    EXPECT_EQ(recorder->changed.back(), 9);
    // Key 1234 does not exist and is not counted, so two keys give a result of 1.
    EXPECT_EQ(manager->DeleteRows({9, 1234}), 1);
    EXPECT_EQ(manager->ClearRows(), 1);
    EXPECT_GE(recorder->resets, 1);
}

} // namespace

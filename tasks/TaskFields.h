#pragma once
// The fields of a task kind (or of a record inside one) in file order,
// described once and both written and read from that one description, so
// that a kind's save and load cannot disagree.
//
// A field is its name (what it is, for whoever reads the description), the
// member that holds it and its encoding (the method that adds it). A field
// that files of an older signature lack names the first signature that has
// it; reading such a file leaves the member as it is.
#include "tasks/TaskObject.h"
#include "tasks/TaskStream.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <class Record>
class TTaskFields {
public:
    template <class Value>
        requires std::same_as<Value, std::uint8_t> || (std::is_enum_v<Value> && sizeof(Value) == 1)
    TTaskFields& Byte(const char* name, Value Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Add(
            name, since, [member](const Record& r, TTaskWriter& s) { s.WriteByte(std::uint8_t(r.*member)); },
            [member](Record& r, TTaskReader& s) {
                auto value = std::uint8_t(r.*member);
                s.ReadByte(value);
                r.*member = Value(value);
            });
    }
    TTaskFields& Flag(const char* name, bool Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Simple(name, since, member, &TTaskWriter::WriteFlag, &TTaskReader::ReadFlag);
    }
    TTaskFields& Int32(const char* name, std::int32_t Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Simple(name, since, member, &TTaskWriter::WriteInt32, &TTaskReader::ReadInt32);
    }
    TTaskFields& UInt32(const char* name, std::uint32_t Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Simple(name, since, member, &TTaskWriter::WriteUInt32, &TTaskReader::ReadUInt32);
    }
    // A date-time: days since 1899-12-30.
    TTaskFields& Double(const char* name, double Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Simple(name, since, member, &TTaskWriter::WriteDouble, &TTaskReader::ReadDouble);
    }
    TTaskFields& String(const char* name, QString Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Simple(name, since, member, &TTaskWriter::WriteString, &TTaskReader::ReadString);
    }
    // A text list: one string of CR LF terminated lines.
    TTaskFields& Strings(const char* name, QStringList Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Simple(name, since, member, &TTaskWriter::WriteStrings, &TTaskReader::ReadStrings);
    }
    // A text list as one text with an int32 length; absent, no lines.
    TTaskFields& LongStrings(const char* name, QStringList Record::* member, std::uint32_t since = TaskSignatureA)
    {
        return Add(
            name, since, [member](const Record& r, TTaskWriter& s) { s.WriteLongString(JoinTaskLines(r.*member)); },
            [member](Record& r, TTaskReader& s) {
                QString text;
                s.ReadLongString(text);
                r.*member = SplitTaskLines(text);
            });
    }
    // Lines without a length, up to the end of the file: the last field.
    TTaskFields& LinesToEnd(const char* name, QStringList Record::* member)
    {
        return Add(
            name, TaskSignatureA, [member](const Record& r, TTaskWriter& s) { s.WriteRaw(JoinTaskLines(r.*member)); },
            [member](Record& r, TTaskReader& s) {
                if (!s.AtEnd())
                    r.*member = SplitTaskLines(s.ReadRest());
            });
    }
    // An int32 count, then each item's fields. minItemBytes: the fewest
    // bytes an item takes, so that a count the file cannot hold is damage.
    // Reading empties the list first, also when the count is absent.
    template <class Item>
    TTaskFields& Records(const char* name, QList<Item> Record::* member, TTaskFields<Item> itemFields,
                         int minItemBytes)
    {
        return Counted(name, member, std::move(itemFields), minItemBytes, [](QList<Item>& list) -> Item& {
            list.append(Item());
            return list.back();
        });
    }
    // The same for items owned through pointers; each read item starts as a
    // new Item.
    template <class Item>
    TTaskFields& Records(const char* name, std::vector<std::unique_ptr<Item>> Record::* member,
                         TTaskFields<Item> itemFields, int minItemBytes)
    {
        return Counted(name, member, std::move(itemFields), minItemBytes,
                       [](std::vector<std::unique_ptr<Item>>& list) -> Item& {
                           return *list.emplace_back(std::make_unique<Item>());
                       });
    }
    // The fields of a member record, in its own description's order.
    template <class Part>
    TTaskFields& Within(Part Record::* member, const TTaskFields<Part>& partFields)
    {
        for (const auto& field : partFields.fields_)
            fields_.push_back({field.name, field.since,
                               [member, write = field.write](const Record& r, TTaskWriter& s) { write(r.*member, s); },
                               [member, read = field.read](Record& r, TTaskReader& s) { read(r.*member, s); }});
        return *this;
    }

    void Write(const Record& record, TTaskWriter& stream) const
    {
        for (const Field& field : fields_)
            field.write(record, stream);
    }
    // signature: the file's; fields newer than it are left as they are.
    void Read(Record& record, TTaskReader& stream, std::uint32_t signature) const
    {
        for (const Field& field : fields_)
            if (signature >= field.since)
                field.read(record, stream);
    }

private:
    template <class>
    friend class TTaskFields;

    struct Field {
        const char* name;
        std::uint32_t since;
        std::function<void(const Record&, TTaskWriter&)> write;
        std::function<void(Record&, TTaskReader&)> read;
    };

    TTaskFields& Add(const char* name, std::uint32_t since, std::function<void(const Record&, TTaskWriter&)> write,
                     std::function<void(Record&, TTaskReader&)> read)
    {
        fields_.push_back({name, since, std::move(write), std::move(read)});
        return *this;
    }
    template <class Value, class WriteMethod, class ReadMethod>
    TTaskFields& Simple(const char* name, std::uint32_t since, Value Record::* member, WriteMethod write,
                        ReadMethod read)
    {
        return Add(
            name, since, [member, write](const Record& r, TTaskWriter& s) { (s.*write)(r.*member); },
            [member, read](Record& r, TTaskReader& s) { (s.*read)(r.*member); });
    }
    // Items of a record within a kind hold no signature-dependent fields.
    template <class List, class Item, class Append>
    TTaskFields& Counted(const char* name, List Record::* member, TTaskFields<Item> itemFields, int minItemBytes,
                         Append append)
    {
        auto items = std::make_shared<const TTaskFields<Item>>(std::move(itemFields));
        return Add(
            name, TaskSignatureA,
            [member, items](const Record& r, TTaskWriter& s) {
                const List& list = r.*member;
                s.WriteInt32(std::int32_t(list.size()));
                for (const auto& item : list)
                    items->Write(ItemOf(item), s);
            },
            [member, items, minItemBytes, append](Record& r, TTaskReader& s) {
                std::int32_t count = 0;
                s.ReadCount(count, minItemBytes);
                List& list = r.*member;
                list.clear();
                for (std::int32_t i = 0; i < count; ++i)
                    items->Read(append(list), s, TaskSignatureC);
            });
    }
    template <class Item>
    static const Item& ItemOf(const Item& item)
    {
        return item;
    }
    template <class Item>
    static const Item& ItemOf(const std::unique_ptr<Item>& item)
    {
        return *item;
    }

    std::vector<Field> fields_;
};

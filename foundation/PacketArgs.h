#pragma once
// One element of an argument list written into a packet (WriteArgs): the
// value and its kind. The kind codes are the ones the error for an
// unsupported kind prints; a list travels without codes or count, as both
// sides know it.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TStreamableObj;
class IStreamPersist;

enum class TArgKind : quint8 {
    Integer = 0,
    Boolean = 1,
    Char = 2,
    Extended = 3,
    ShortString = 4,
    Pointer = 5,
    PChar = 6,
    Object = 7,
    Class = 8,
    WideChar = 9,
    PWideChar = 10,
    AnsiString = 11,
    Currency = 12,
    Variant = 13,
    Interface = 14,
    WideString = 15,
    Int64 = 16,
};

class TPacketArg {
public:
    TPacketArg(int value) : kind_(TArgKind::Integer), integer_(value) {}
    TPacketArg(bool value) : kind_(TArgKind::Boolean), integer_(value ? 1 : 0) {}
    TPacketArg(char value) : kind_(TArgKind::Char), integer_(static_cast<unsigned char>(value)) {}
    TPacketArg(long value) : kind_(TArgKind::Int64), integer_(value) {}
    TPacketArg(long long value) : kind_(TArgKind::Int64), integer_(value) {}
    // Floating values are not supported by argument lists: writing fails.
    TPacketArg(double) : kind_(TArgKind::Extended) {}
    TPacketArg(QChar) : kind_(TArgKind::WideChar) {}
    TPacketArg(const void*) : kind_(TArgKind::Pointer) {}
    TPacketArg(const QString& text) : kind_(TArgKind::AnsiString), text_(text) {}
    TPacketArg(const char* text) : kind_(TArgKind::AnsiString), text_(QString::fromUtf8(text)) {}
    // Objects: a string list, one of the framework's streamable objects, or
    // (null) nothing.
    TPacketArg(const QStringList* list) : kind_(TArgKind::Object), strings_(list) {}
    TPacketArg(const TStreamableObj* object) : kind_(TArgKind::Object), streamable_(object) {}
    // Interfaces: a streamable one, or (null) nothing.
    TPacketArg(const IStreamPersist* object) : kind_(TArgKind::Interface), persist_(object) {}

    static TPacketArg ShortString(const QString& text)
    {
        TPacketArg arg(text);
        arg.kind_ = TArgKind::ShortString;
        return arg;
    }
    // An element of any kind without a value (for the unsupported kinds).
    static TPacketArg OfKind(TArgKind kind)
    {
        TPacketArg arg(0);
        arg.kind_ = kind;
        return arg;
    }

    TArgKind Kind() const { return kind_; }
    qint64 Integer() const { return integer_; }
    const QString& Text() const { return text_; }
    const QStringList* Strings() const { return strings_; }
    const TStreamableObj* Streamable() const { return streamable_; }
    const IStreamPersist* Persist() const { return persist_; }

private:
    TArgKind kind_;
    qint64 integer_ = 0;
    QString text_;
    const QStringList* strings_ = nullptr;
    const TStreamableObj* streamable_ = nullptr;
    const IStreamPersist* persist_ = nullptr;
};

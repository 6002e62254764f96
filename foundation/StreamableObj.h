#pragma once
// Objects that travel inside packets as streamed objects save themselves to a
// byte stream and load themselves back from one. Streams are QIODevices; the
// packet code hands them a QBuffer.
#include "foundation/Exception.h"

#include <QtGlobal>

class QIODevice;

// "Stream read error" and "Stream write error": a stream delivered or took
// fewer bytes than asked, or a streamed layout is invalid.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

// An object that saves and loads itself through a stream.
class IStreamPersist {
public:
    virtual ~IStreamPersist() = default;
    virtual void LoadFromStream(QIODevice& stream) = 0;
    virtual void SaveToStream(QIODevice& stream) const = 0;
};

// The base class of the framework's own streamable objects (the smart
// arrays). Argument lists tell it apart from other IStreamPersist objects.
class TStreamableObj : public IStreamPersist {
public:
    ~TStreamableObj() override;
};

// Exactly count bytes, or EStreamError "Stream read error".
void ReadStreamExactly(QIODevice& stream, void* buffer, qint64 count);
// All count bytes, or EStreamError "Stream write error".
void WriteStreamExactly(QIODevice& stream, const void* buffer, qint64 count);
// Bytes left to read in a random-access stream; -1 for a sequential one.
qint64 StreamBytesLeft(const QIODevice& stream);

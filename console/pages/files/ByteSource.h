#pragma once
// The bytes of a file of any size, read where they are needed: a
// workstation file through a memory mapping, a server file in cached
// pages. Touched() counts the bytes read from the file (the mapping's
// bytes as they are asked for), so a view can show that it stayed near
// what it shows. Not thread-safe: a second thread takes a Clone().
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual qint64 Size() const = 0;
    // Up to length bytes from offset (fewer at the end).
    virtual QByteArray Read(qint64 offset, qint64 length) = 0;
    // The same file opened again, for another thread.
    virtual std::unique_ptr<TByteSource> Clone() const = 0;
    qint64 Touched() const { return touched_; }

    // The start of the line holding offset (just past the '\n' before it).
    qint64 LineStart(qint64 offset);
    // The start of the line after the one starting at start; Size() at the end.
    qint64 NextLineStart(qint64 start);
    // The line from start without its line end, at most maxBytes long.
    QByteArray LineAt(qint64 start, int maxBytes);

protected:
    std::atomic<qint64> touched_{0};
};

// A workstation path or a server path; null with the reason in error.
std::unique_ptr<TByteSource> OpenByteSource(const QString& path, QString* error);

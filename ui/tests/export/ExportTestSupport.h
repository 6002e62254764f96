#pragma once
// Helpers of the export, grid and mail tests: golden files, a CSV reader,
// a well-formedness check, and stand-in programs on PATH that record the
// arguments they were started with.
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <ostream>

// Readable QStrings in gtest's messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace exporttest {

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares bytes with ui/tests/data/export/<name>. With KAL_UPDATE_GOLDEN=1
// the golden file is written instead (review it before committing).
inline void ExpectGolden(const QByteArray& actual, const QString& name)
{
    const QString path = QStringLiteral(KAL_SOURCE_DIR "/ui/tests/data/export/") + name;
    if (qEnvironmentVariableIntValue("KAL_UPDATE_GOLDEN") == 1) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(actual);
        return;
    }
    const QByteArray expected = ReadBytes(path);
    ASSERT_FALSE(expected.isEmpty()) << "missing golden file " << qPrintable(path);
    EXPECT_EQ(QString::fromUtf8(actual).toStdString(), QString::fromUtf8(expected).toStdString()) << qPrintable(name);
}

// RFC 4180 records: fields split at the separator, quoted fields may hold
// the separator, doubled quotes and line breaks. A leading UTF-8
// byte-order mark is skipped.
inline QList<QStringList> ParseCsv(const QByteArray& bytes, QChar separator)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
            any = true;
        } else if (c == separator) {
            record << field;
            field.clear();
            any = true;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            any = false;
            ++i;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.isEmpty())
        records << (record << field);
    return records;
}

// Empty when the text is well-formed XML; else the parser's complaint.
inline QString XmlError(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? QStringLiteral("%1 at line %2").arg(reader.errorString()).arg(reader.lineNumber()) : QString();
}

// The texts of the elements with the name that hold no elements of their
// own, in document order.
inline QStringList ElementTexts(const QByteArray& bytes, const QString& name)
{
    struct Open {
        QString name;
        QString text;
        bool parent = false;
    };
    QXmlStreamReader reader(bytes);
    QList<Open> open;
    QStringList texts;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (!open.isEmpty())
                open.last().parent = true;
            open.append({reader.name().toString(), QString(), false});
            break;
        case QXmlStreamReader::Characters:
            if (!open.isEmpty())
                open.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const Open element = open.takeLast();
            if (element.name == name && !element.parent)
                texts << element.text;
            break;
        }
        default:
            break;
        }
    }
    return texts;
}

// Programs on PATH that write their arguments, each followed by a NUL
// byte, into <name>.args beside themselves.
class StandInPrograms {
public:
    StandInPrograms() : oldPath_(qgetenv("PATH"))
    {
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + oldPath_);
    }
    ~StandInPrograms() { qputenv("PATH", oldPath_); }
    StandInPrograms(const StandInPrograms&) = delete;
    StandInPrograms& operator=(const StandInPrograms&) = delete;

    void Add(const QString& name)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
        file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The recorded arguments, waiting for them to appear; empty when the
    // program did not run.
    QStringList Arguments(const QString& name, int timeoutMs = 5000) const
    {
        const QString path = dir_.filePath(name + QStringLiteral(".args"));
        if (!testsupport::waitUntil([&] { return QFile::exists(path); }, timeoutMs))
            return {};
        QStringList arguments = QString::fromUtf8(ReadBytes(path)).split(QChar(0));
        arguments.removeLast();
        return arguments;
    }
    bool Ran(const QString& name) const { return QFile::exists(dir_.filePath(name + QStringLiteral(".args"))); }
    QString Folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray oldPath_;
};

} // namespace exporttest

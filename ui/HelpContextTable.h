#pragma once
// The context table of a program (".hct" beside it): one line per control,
// "<dotted path>=<help context number>", Windows-1252 text. Paths ignore
// letter case.
#include <QString>
#include <QStringList>

class THelpContextTable {
public:
    explicit THelpContextTable(QString fileName = QString()) : m_fileName(std::move(fileName)) {}

    const QString& FileName() const { return m_fileName; }
    void SetFileName(const QString& fileName) { m_fileName = fileName; }

    // Reads the file; a missing file leaves the table empty and returns
    // false. Throws std::runtime_error when the file exists but cannot be
    // read.
    bool LoadContextTable();
    // Writes the file (to a temporary file renamed into place); throws
    // std::runtime_error on failure.
    void SaveContextTable() const;

    // True when the table has the path; number is its value read as an
    // integer (0 when not numeric).
    bool LookupContext(const QString& path, int& number) const;
    // Adds the line or replaces its value.
    void SetContext(const QString& path, int number);

    const QStringList& Lines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    qsizetype IndexOfPath(const QString& path) const;

    QString m_fileName;
    QStringList m_lines;
};

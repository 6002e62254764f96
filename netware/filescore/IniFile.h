#pragma once
// A Windows INI file as the console's stored criteria keep them: text in
// Windows-1252 with CR LF line ends, "[Section]" headers and "Key=Value"
// lines; section and key names compared ignoring case, the order of
// sections and keys kept. Written to a temporary file and renamed into
// place. QSettings is not used: it escapes names and values it considers
// special, which other readers of these files would not undo.
#include <QList>
#include <QPair>
#include <QString>

class TIniFile {
public:
    // Files above this size are refused as damaged.
    static constexpr qint64 MaxFileSize = 1 << 20;

    explicit TIniFile(const QString& fileName) : fileName_(fileName) {}

    // A missing file reads as empty; false with a message for a file that
    // cannot be read or is too large.
    bool Load(QString* error = nullptr);
    bool Save(QString* error = nullptr) const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The default when the key is missing or its text is no number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // '.' or ',' as the decimal point.
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, qint64 value);
    // Written with '.' and up to 15 significant digits.
    void WriteFloat(const QString& section, const QString& key, double value);
    void EraseSection(const QString& section);

    QString FileName() const { return fileName_; }
    // The whole text as it would be written.
    QByteArray ToBytes() const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> values;
    };
    const Section* Find(const QString& section) const;
    const QString* FindValue(const QString& section, const QString& key) const;

    QString fileName_;
    QList<Section> sections_;
};

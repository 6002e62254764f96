/*
 * Keeps an INI file in memory as an ordered list of sections, each with its ordered key and value
 * pairs. Load fills the list, the Read methods search it, the Write methods and EraseSection
 * change it, and nothing reaches the disk until Save. Section and key names match without regard
 * to case, and both Load and WriteString update an existing entry instead of adding a second one.
 */
#include "netware/filescore/IniFile.h"

#include "platform/CodePages.h"

#include <QFile>
#include <QSaveFile>

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool TIniFile::Load(QString* error)
{
    // Old content goes before anything can fail, so after an error the object is empty. A file
    // that does not exist counts as an empty one and succeeds.
    sections_.clear();
    QFile file(fileName_);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file %1: %2").arg(fileName_, file.errorString());
        return false;
    }
    if (file.size() > MaxFileSize) {
        if (error)
            *error = QStringLiteral("File %1 is too large").arg(fileName_);
        return false;
    }
    const QString text = platform::codepages::fromAnsi(file.readAll());
    Section* current = nullptr;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        // Trimming also takes off the '\r' that splitting at '\n' leaves on each line.
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toString();
            current = nullptr;
            // A section that appears twice in the file is merged into its first occurrence.
            for (Section& s : sections_)
                if (SameName(s.name, name))
                    current = &s;
            if (!current) {
                sections_.append(Section{name, {}});
                current = &sections_.last();
            }
            continue;
        }
        // A position of 0 would mean an empty key, so "=x" is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq <= 0)
            continue; // lines outside a section or without a key are not ours
        const QString key = line.left(eq).trimmed().toString();
        // Only the key is trimmed here. The line "Name = abc" gives the key "Name" and the value "
        // abc" with its leading space.
        const QString value = line.mid(eq + 1).toString();
        bool replaced = false;
        for (auto& [k, v] : current->values)
            if (SameName(k, key)) {
                // For a repeated key the last value wins, at the position of the first.
                v = value;
                replaced = true;
            }
        if (!replaced)
            current->values.append({key, value});
    }
    return true;
}

QByteArray TIniFile::ToBytes() const
{
    QString text;
    // Writes what sections_ holds and nothing else, so comment lines passed over by Load do not
    // come back.
    for (const Section& s : sections_) {
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const auto& [k, v] : s.values)
            text += k + u'=' + v + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return platform::codepages::toAnsi(text);
}

bool TIniFile::Save(QString* error) const
{
    QSaveFile file(fileName_);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of the three steps leaves the old file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToBytes()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write file %1: %2").arg(fileName_, file.errorString());
        return false;
    }
    return true;
}

const TIniFile::Section* TIniFile::Find(const QString& section) const
{
    for (const Section& s : sections_)
        if (SameName(s.name, section))
            return &s;
    return nullptr;
}

const QString* TIniFile::FindValue(const QString& section, const QString& key) const
{
    if (const Section* s = Find(section))
        for (const auto& [k, v] : s->values)
            if (SameName(k, key))
                return &v;
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString* v = FindValue(section, key);
    return v ? *v : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString* v = FindValue(section, key);
    if (!v)
        return defaultValue;
    bool ok = false;
    // The whole text must be a decimal number within int: " 12 " gives 12, while "12abc" and
    // "3000000000" give the default.
    const int n = v->trimmed().toInt(&ok);
    return ok ? n : defaultValue;
}

double TIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    const QString* v = FindValue(section, key);
    if (!v)
        return defaultValue;
    bool ok = false;
    // Accepts a decimal comma, so "3,5" reads as 3.5. Grouped digits do not work: "1,234.5"
    // becomes "1.234.5" and gives the default.
    const double d = QString(v->trimmed()).replace(u',', u'.').toDouble(&ok);
    return ok ? d : defaultValue;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return FindValue(section, key) != nullptr;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // Line breaks would end the value early on reading.
    QString clean = value;
    // Each character is replaced on its own, so a "\r\n" pair turns into two spaces.
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    Section* target = nullptr;
    for (Section& s : sections_)
        if (SameName(s.name, section))
            target = &s;
    if (!target) {
        sections_.append(Section{section, {}});
        // Taken after the append, which may move the list's elements.
        target = &sections_.last();
    }
    for (auto& [k, v] : target->values)
        if (SameName(k, key)) {
            v = clean;
            return;
        }
    target->values.append({key, clean});
}

void TIniFile::WriteInteger(const QString& section, const QString& key, qint64 value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is stored as "0.3".
    WriteString(section, key, QString::number(value, 'g', 15));
}

void TIniFile::EraseSection(const QString& section)
{
    // An unknown section name changes nothing.
    sections_.removeIf([&](const Section& s) { return SameName(s.name, section); });
}

/*
 * Turns a job into the JSON of its job file and back, and splits its parameters into program
 * arguments. Encoding and decoding walk the trigger through one shared list of fields, so a field
 * added there is both written and read. The presence of the "Trigger" object stands for
 * HasTrigger, and the job's name comes from the caller, not from the JSON. Damaged input and
 * failed writes leave as ESchedulerError.
 */
#include "foundation/scheduler/SchedulerJob.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>

namespace scheduler {

ESchedulerError::ESchedulerError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

// The record's fields by name, so a job file reads as it is meant.
template <typename Visit>
void VisitTrigger(TTaskTrigger& t, Visit&& visit)
{
    // The strings are the keys in the job files. Renaming one makes existing files lose that
    // value, since the reader takes an absent key as 0. The visitor gets the field by reference,
    // so the same list can fill a trigger as well as read one.
    visit("BeginYear", t.BeginYear);
    visit("BeginMonth", t.BeginMonth);
    visit("BeginDay", t.BeginDay);
    visit("EndYear", t.EndYear);
    visit("EndMonth", t.EndMonth);
    visit("EndDay", t.EndDay);
    visit("StartHour", t.StartHour);
    visit("StartMinute", t.StartMinute);
    visit("MinutesDuration", t.MinutesDuration);
    visit("MinutesInterval", t.MinutesInterval);
    visit("Flags", t.Flags);
    visit("TriggerType", t.TriggerType);
    visit("DaysInterval", t.DaysInterval);
    visit("WeeksInterval", t.WeeksInterval);
    visit("DaysOfTheWeek", t.DaysOfTheWeek);
    visit("DaysMask", t.DaysMask);
    visit("MonthsMask", t.MonthsMask);
    visit("WhichWeek", t.WhichWeek);
    visit("RandomMinutesInterval", t.RandomMinutesInterval);
}

QString DateTimeText(const QDateTime& time)
{
    // An invalid time is stored as an empty string, which ReadDateTime turns back into an invalid
    // time, so "never run" survives a save and a load.
    return time.isValid() ? time.toString(Qt::ISODateWithMs) : QString();
}

QDateTime ReadDateTime(const QJsonObject& object, const char* key)
{
    return QDateTime::fromString(object.value(QLatin1String(key)).toString(), Qt::ISODateWithMs);
}

} // namespace

QByteArray EncodeJobFile(const TSchedulerJob& job)
{
    QJsonObject object;
    object.insert(QStringLiteral("Application"), job.Application);
    object.insert(QStringLiteral("Parameters"), job.Parameters);
    object.insert(QStringLiteral("WorkingFolder"), job.WorkingFolder);
    object.insert(QStringLiteral("IdleMinutes"), job.IdleMinutes);
    object.insert(QStringLiteral("IdleDeadlineMinutes"), job.IdleDeadlineMinutes);
    object.insert(QStringLiteral("Account"), job.Account);
    object.insert(QStringLiteral("TriggerSaved"), DateTimeText(job.TriggerSaved));
    object.insert(QStringLiteral("LastRun"), DateTimeText(job.LastRun));
    if (job.HasTrigger) {
        QJsonObject trigger;
        // VisitTrigger takes a trigger it may change, and the job is const here.
        TTaskTrigger copy = job.Trigger;
        VisitTrigger(copy, [&](const char* name, auto& field) {
            trigger.insert(QLatin1String(name), static_cast<qint64>(field));
        });
        object.insert(QStringLiteral("Trigger"), trigger);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

TSchedulerJob DecodeJobFile(const QByteArray& bytes, const QString& name)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON that is no object, such as a bare array, is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ESchedulerError(QStringLiteral("The job file \"%1\" is damaged: %2").arg(name, error.errorString()));
    const QJsonObject object = document.object();
    TSchedulerJob job;
    job.Name = name;
    job.Application = object.value(QStringLiteral("Application")).toString();
    job.Parameters = object.value(QStringLiteral("Parameters")).toString();
    job.WorkingFolder = object.value(QStringLiteral("WorkingFolder")).toString();
    job.IdleMinutes = object.value(QStringLiteral("IdleMinutes")).toInt();
    job.IdleDeadlineMinutes = object.value(QStringLiteral("IdleDeadlineMinutes")).toInt();
    job.Account = object.value(QStringLiteral("Account")).toString();
    job.TriggerSaved = ReadDateTime(object, "TriggerSaved");
    job.LastRun = ReadDateTime(object, "LastRun");
    const QJsonValue trigger = object.value(QStringLiteral("Trigger"));
    // Without this object HasTrigger stays false and the trigger keeps its defaults.
    if (trigger.isObject()) {
        job.HasTrigger = true;
        const QJsonObject fields = trigger.toObject();
        VisitTrigger(job.Trigger, [&](const char* key, auto& field) {
            using Field = std::remove_reference_t<decltype(field)>;
            // An absent key gives 0, which passes the range check below. For an unsigned 16-bit
            // field the largest value allowed is 65535, so 65536 is refused instead of being cut
            // down to 0.
            const qint64 value = fields.value(QLatin1String(key)).toInteger();
            // A value the field cannot hold is no trigger of ours.
            if (value < 0 || static_cast<quint64>(value) > static_cast<quint64>(static_cast<Field>(~Field(0))))
                throw ESchedulerError(QStringLiteral("The job file \"%1\" holds an invalid %2").arg(name, QLatin1String(key)));
            field = static_cast<Field>(value);
        });
    }
    return job;
}

void WriteSchedulerFile(const QString& path, const QByteArray& bytes, const QString& what)
{
    QSaveFile file(path);
    // The target is replaced only by commit(). If an earlier step fails, the short circuit skips
    // it and the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit())
        throw ESchedulerError(QStringLiteral("Can't write the %1 \"%2\": %3").arg(what, path, file.errorString()));
}

QStringList JobArguments(const QString& parameters)
{
    QStringList arguments;
    QString rest = parameters;
    const auto takeWord = [&rest]() {
        // Cuts at one blank only, so two blanks in a row yield an empty word and keep the later
        // words in their places.
        const int blank = rest.indexOf(QLatin1Char(' '));
        const QString word = blank < 0 ? rest : rest.left(blank);
        rest = blank < 0 ? QString() : rest.mid(blank + 1);
        return word;
    };
    // Blank parameters give no arguments at all; without this test they would give one empty
    // argument.
    if (parameters.trimmed().isEmpty())
        return arguments;
    // The blank after "/S" is part of the test, so a word like "/Sx" is taken as an ordinary first
    // word.
    if (rest.startsWith(QLatin1String("/S ")) || rest == QLatin1String("/S")) {
        arguments << takeWord();
        // "/S" alone ends here, or an empty server word would follow it.
        if (rest.isEmpty())
            return arguments;
    }
    // With "/S FS1 Nightly purge" this takes "FS1" and leaves "Nightly purge", which goes on as a
    // single argument.
    arguments << takeWord();
    const QString name = rest.trimmed();
    if (!name.isEmpty())
        arguments << name;
    return arguments;
}

} // namespace scheduler

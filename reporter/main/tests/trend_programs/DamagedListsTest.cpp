// Damaged templates and reports in pgview's lists: the rest is listed, and
// the user is told once which files do not read and why, through the real
// loaders of the files.
#include "../StoreFixture.h"

#include "reporter/main/ReportTemplateFrame.h"
#include "reporter/main/ReportsFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace storetest;

namespace {

// A file that does not open gives the same empty result as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void and leaves only this helper: the calling test is
// marked as failed but goes on.
void Overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The damaged forms of a good file's bytes.
struct Damage {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    QByteArray (*make)(const QByteArray& good);
};
// The first two ignore the good bytes. The last two keep the beginning of the real file, so
// reading starts as usual and then runs out of bytes.
const Damage Damages[] = {
    {"empty", [](const QByteArray&) { return QByteArray(); }},
    {"not a file of its kind", [](const QByteArray&) { return QByteArray("<html>no template here</html>\n"); }},
    {"truncated in its header", [](const QByteArray& good) { return good.left(12); }},
    {"cut after a few bytes", [](const QByteArray& good) { return good.left(3); }},
};

// Several rounds, because handling one event may post another.
void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

class DamagedLists : public ::testing::Test {
protected:
    void SetUp() override { ClearStore(); }
    void TearDown() override { ClearStore(); }
};

} // namespace

TEST_F(DamagedLists, ATemplateThatDoesNotReadIsToldOnceAndTheOthersAreListed)
{
    for (const Damage& damage : Damages) {
        SCOPED_TRACE(damage.name);
        // SetUp runs once per test, not once per damage, so each round empties the store itself
        // and builds a new frame that has told nothing yet.
        ClearStore();
        WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
        const QString bad = WriteTemplate(QStringLiteral("102"), 102, QStringLiteral("Weekly"));
        // The file is first written whole, so that the damaged form comes from real bytes.
        Overwrite(bad, damage.make(ReadAll(bad)));

        TPgvReportTemplateFrame frame;
        QStringList errors;
        // Set after the constructor has run, so the message must come later, while events are
        // processed.
        frame.showError = [&](const QString& text) { errors << text; };
        ProcessEvents();
        EXPECT_EQ(frame.Names(), QStringList{QStringLiteral("Daily")});
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(bad))) << errors[0].toStdString();
        // What is wrong follows the file's name.
        const QString afterName = errors[0].mid(errors[0].indexOf(QDir::toNativeSeparators(bad)) + bad.size());
        // More than three characters are asked for, so that a closing quote or full stop alone
        // does not pass as a reason.
        EXPECT_GT(afterName.trimmed().size(), 3) << errors[0].toStdString();

        // Read again (the folder changed, a refresh): not told again.
        frame.Refresh();
        ProcessEvents();
        EXPECT_EQ(errors.size(), 1);
        // Mended, the template is listed.
        WriteTemplate(QStringLiteral("102"), 102, QStringLiteral("Weekly"));
        frame.Refresh();
        ProcessEvents();
        EXPECT_EQ(frame.Names(), QStringList({QStringLiteral("Daily"), QStringLiteral("Weekly")}));
        // Mending the file brings no further message; the count still stands at the one from the
        // first reading.
        EXPECT_EQ(errors.size(), 1);
    }
}

TEST_F(DamagedLists, AReportThatDoesNotReadIsToldOnceWhenItsDayIsOpened)
{
    for (const Damage& damage : Damages) {
        SCOPED_TRACE(damage.name);
        ClearStore();
        WriteTemplate(QStringLiteral("101"), 101, QStringLiteral("Daily"));
        // 5 February is day 31 + 5 = 36 of the year, hence the file name; the second report of
        // that day has _1 added.
        WriteReport(101, QDate(2024, 2, 5), QStringLiteral("36.pgr"), {QStringLiteral("FS1")});
        const QString bad = WriteReport(101, QDate(2024, 2, 5), QStringLiteral("36_1.pgr"), {QStringLiteral("FS2")});
        Overwrite(bad, damage.make(ReadAll(bad)));

        TPgvReportsFrame reports;
        QStringList errors;
        reports.showError = [&](const QString& text) { errors << text; };
        // The first template's first day, taken straight after construction: the tree must already
        // hold it before any event is processed.
        QStandardItem* day = reports.Model()->item(0)->child(0);
        ASSERT_TRUE(day);
        // Opening the day is what has its reports read, and so what brings up the message.
        reports.ReportTree()->expand(day->index());
        ProcessEvents();
        ASSERT_EQ(day->rowCount(), 2);
        EXPECT_EQ(day->child(0)->text(), QStringLiteral("FS1"));
        EXPECT_EQ(day->child(1)->text(), QStringLiteral("36_1.pgr")) << "listed by its name, to be deleted";
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QDir::toNativeSeparators(bad))) << errors[0].toStdString();

        reports.Refresh();
        // Refreshing and arranging anew both list the reports again, and neither may repeat the
        // message.
        reports.SetArrangement(TPgvReportsFrame::ByDate);
        ProcessEvents();
        EXPECT_EQ(errors.size(), 1) << "told once";
    }
}

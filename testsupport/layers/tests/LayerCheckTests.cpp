// The layer check on small planted trees, configured by the real cmake, and
// then on this project's own build.
#include "testsupport/layers/LayerCheck.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <iostream>

namespace {

// DescribeShape prints the counts in this order and skips a name that is not an executable of the
// build.
const QStringList Programs{QStringLiteral("kltools"), QStringLiteral("klmon"), QStringLiteral("Trendbook"),
                           QStringLiteral("pgview"), QStringLiteral("kltsk"), QStringLiteral("Vuedoc"),
                           QStringLiteral("nwsim")};

// Configures the source tree into buildDir with a code model query.
void Configure(const QString& sourceDir, const QString& buildDir)
{
    // The query must be in place before cmake runs, since cmake writes its reply while generating.
    // The file stays empty: its name alone is the request.
    ASSERT_TRUE(QDir().mkpath(buildDir + QStringLiteral("/.cmake/api/v1/query")));
    QFile query(buildDir + QStringLiteral("/.cmake/api/v1/query/codemodel-v2"));
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    query.close();
    QProcess cmake;
    // Merged, so that readAll below also carries what cmake wrote to standard error.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(KAL_CMAKE_COMMAND),
                {QStringLiteral("-S"), sourceDir,
                 QStringLiteral("-B"), buildDir, QStringLiteral("-G"), QStringLiteral("Ninja")});
    // Waits three minutes at most (180000 ms); a cmake that does not start fails here too. An
    // ASSERT returns from this helper only, so the caller goes on to its own check of the model.
    ASSERT_TRUE(cmake.waitForFinished(180000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();
}

void ConfigureFixture(const QString& fixture, const QString& buildDir)
{
    // The pasting of literals needs KAL_SOURCE_DIR to be a string literal.
    Configure(QStringLiteral(KAL_SOURCE_DIR "/testsupport/layers/tests/data/") + fixture, buildDir);
}

struct FixtureCase {
    // The folder under data and also the suffix of the test's name, so it must be unique and hold
    // only letters, digits and underscores.
    const char* fixture;
    // "file:line header library owner" of each undeclared include
    QStringList undeclared;
    // the steps of the one cycle expected, or none
    QStringList cycle;
    // From the top library down, as LongestChain builds it.
    QStringList longestChain;
};

class PlantedTree : public testing::TestWithParam<FixtureCase> {};

// Takes one fixture the whole way: cmake configures it, BuildModel reads the reply and Run checks
// it. Undeclared includes are compared as a list, so their order counts, and an extra one fails
// just as a missing one does.
TEST_P(PlantedTree, FindsWhatWasPlantedAndNothingElse)
{
    const FixtureCase& expected = GetParam();
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    ConfigureFixture(QString::fromLatin1(expected.fixture), build.path());
    QString error;
    const auto model = BuildModel::Read(build.path(), &error);
    ASSERT_TRUE(model) << error.toStdString();

    const LayerReport report = LayerCheck::Run(*model);
    QStringList undeclared;
    for (const IncludeSite& site : report.undeclared)
        undeclared << QStringLiteral("%1:%2 %3 %4 %5").arg(site.file).arg(site.line)
                          .arg(site.header, site.library, site.owners.join(u','));
    EXPECT_EQ(undeclared, expected.undeclared);
    if (expected.cycle.isEmpty()) {
        EXPECT_TRUE(report.cycles.isEmpty()) << LayerCheck::DescribeFindings(report).toStdString();
    } else {
        // An ASSERT, because first() below needs an element.
        ASSERT_EQ(report.cycles.size(), 1) << LayerCheck::DescribeFindings(report).toStdString();
        EXPECT_EQ(report.cycles.first(), expected.cycle);
    }
    EXPECT_EQ(report.longestChain, expected.longestChain);
    // The findings name each include by file, line, header and owner.
    for (const IncludeSite& site : report.undeclared)
        EXPECT_TRUE(LayerCheck::DescribeFindings(report).contains(
            QStringLiteral("%1:%2: includes %3 of %4").arg(site.file).arg(site.line).arg(site.header, site.owners.first())));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PlantedTree,
    testing::Values(
        FixtureCase{"wrong_include",
                    {QStringLiteral("high/high.cpp:3 side/side.h fx_high fx_side")},
                    {},
                    {QStringLiteral("fx_high"), QStringLiteral("fx_low")}},
        FixtureCase{"cycle",
                    {QStringLiteral("a/a.h:2 b/b.h fx_a fx_b")},
                    {QStringLiteral("fx_a includes b/b.h of fx_b at a/a.h:2"), QStringLiteral("fx_b links fx_a")},
                    {QStringLiteral("fx_b"), QStringLiteral("fx_a")}},
        FixtureCase{"clean", {}, {}, {QStringLiteral("fx_high"), QStringLiteral("fx_low")}}),
    [](const testing::TestParamInfo<FixtureCase>& info) { return std::string(info.param.fixture); });

// The parameterized cases register as Fixtures/PlantedTree, so a plain TEST can use the bare name
// beside them.
TEST(PlantedTree, CountsTheLibrariesAProgramLinks)
{
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    ConfigureFixture(QStringLiteral("wrong_include"), build.path());
    QString error;
    const auto model = BuildModel::Read(build.path(), &error);
    ASSERT_TRUE(model) << error.toStdString();
    const LayerReport report = LayerCheck::Run(*model);
    EXPECT_EQ(report.linkedCounts.value(QStringLiteral("fx_program")), 2);
    EXPECT_EQ(LayerCheck::DescribeShape(report, {QStringLiteral("fx_program")}),
              QStringLiteral("longest chain (2 libraries): fx_high -> fx_low\nfx_program links 2 libraries"));
}

TEST(BuildModelRead, RefusesAFolderWithoutACodeModel)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    QString error;
    EXPECT_FALSE(BuildModel::Read(empty.path(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no code model"))) << error.toStdString();

    // A reply cut short is refused with its file named, not read as empty.
    const QString reply = empty.path() + QStringLiteral("/.cmake/api/v1/reply");
    ASSERT_TRUE(QDir().mkpath(reply));
    QFile index(reply + QStringLiteral("/index-1.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The braces are left open, so this is not valid JSON.
    index.write("{\"reply\": {\"codemodel-v2\"");
    // Closing writes out the buffer before Read opens the file.
    index.close();
    EXPECT_FALSE(BuildModel::Read(empty.path(), &error));
    // The string held the first message until this call, so the file name shows that the second
    // refusal gave its own reason.
    EXPECT_TRUE(error.contains(QStringLiteral("index-1.json"))) << error.toStdString();
}

TEST(ProjectLayers, EveryIncludeIsDeclaredAndNoLibraryReachesItself)
{
    // A configure of its own, so that the check reads the sources as they
    // stand, whatever the state of the build folder.
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    Configure(QStringLiteral(KAL_SOURCE_DIR), build.path());
    QString error;
    const auto model = BuildModel::Read(build.path(), &error);
    ASSERT_TRUE(model) << error.toStdString();
    const LayerReport report = LayerCheck::Run(*model);
    // Printed on success too, so a passing run also shows the shape.
    std::cout << LayerCheck::DescribeShape(report, Programs).toStdString() << std::endl;
    // One expectation for both lists, so that a failure prints all findings once.
    EXPECT_TRUE(report.undeclared.isEmpty() && report.cycles.isEmpty())
        << LayerCheck::DescribeFindings(report).toStdString();
    // The check saw the project: the console's program links its shell.
    EXPECT_TRUE(report.linkedCounts.contains(QStringLiteral("kltools")));
}

} // namespace

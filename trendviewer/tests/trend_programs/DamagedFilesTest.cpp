// Damaged view configurations and counter lists: Trendbook names the file
// and what is wrong with it, once, and goes on with what it could read.
// The files go through the real loaders and the real start-up.
#include "trendviewer/tests/TrendbookFixture.h"

#include "trendviewer/CounterListFile.h"
#include "trendviewer/TrendViewManager.h"

#include <QComboBox>
#include <QFile>
#include <QRegularExpression>

using namespace trendbooktest;

namespace {

// The tests write damaged copies of two kinds of file, give each to its loader alone and then to
// the viewer, and look for the same problem text both times. Problems of a view configuration
// arrive in the fixture's reports, those of a counter list in its errors. This text is the sound
// base: each view names a detail that is defined, so a case that alters one spot has one cause for
// its problem.
const char* const GoodViews = R"(<vconfig>
  <views>
    <item id="Day" range="1" analyze="trend" detail="minutes" graph="line"/>
    <item id="Week" range="2" analyze="trend" detail="hours" graph="line"/>
  </views>
  <details>
    <item id="minutes" period="0" pcount="5"/>
    <item id="hours" period="1" pcount="1"/>
  </details>
  <graph-styles>
    <item id="line" type="line"/>
  </graph-styles>
</vconfig>
)";

class DamagedFiles : public TrendbookFixture {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        // The file is closed and its bytes flushed as it goes out of scope, so the caller can read
        // the path at once.
        return path;
    }
    // The start-up's texts about the view configuration (the loopback
    // monitor has no server list to give, which is told too).
    QStringList ConfigurationTexts() const
    {
        return reports.Texts().filter(QRegularExpression(QStringLiteral("^Configuration file ")));
    }
    // Needs a started window; an empty list means that no view could be offered.
    QStringList Views() const
    {
        QStringList names;
        for (int i = 0; i < window->ViewBox()->count(); ++i)
            names << window->ViewBox()->itemText(i);
        return names;
    }
};

QByteArray Replaced(const char* from, const char* to)
{
    // Works on a copy and changes every occurrence: "views>" matches the opening and the closing
    // tag, so the renamed section is still well-formed XML.
    return QByteArray(GoodViews).replace(from, to);
}

} // namespace

TEST_F(DamagedFiles, AViewConfigurationIsToldOnceWithWhatIsWrongAndTheViewerStarts)
{
    const QStringList both{QStringLiteral("Day"), QStringLiteral("Week")};
    const struct {
        const char* name;
        QByteArray bytes;
        // Only a part of the expected text, looked for in the loader's problems and again in the
        // start-up's message.
        const char* problem;
        // What the view box must hold afterwards. Damage outside the views' own entries leaves
        // both: the first 200 bytes end just after the opening "details" tag, when Day and Week
        // are already complete.
        QStringList views;
    } cases[] = {
        {"empty", "", "the file is empty", {}},
        {"not XML", "views: Day, Week\n", "it has no \"vconfig\" element", {}},
        {"truncated", QByteArray(GoodViews).left(200), "not well-formed XML (line", both},
        {"another root", "<config><views><item id=\"Day\"/></views></config>", "no \"vconfig\" element", {}},
        {"no views", Replaced("views>", "vues>"), "the section \"views\" is missing", {}},
        {"no details", Replaced("details>", "detalis>"), "the section \"details\" is missing", both},
        {"views empty", "<vconfig><views></views><details/><graph-styles/></vconfig>",
         "the section \"views\" holds no view", {}},
        {"a period that is no number", Replaced("period=\"0\"", "period=\"minutes\""),
         "the detail \"minutes\" has the period \"minutes\", which is not a number from 0 to 3", both},
        {"a range out of range", Replaced("range=\"2\"", "range=\"9\""),
         "the view \"Week\" has the range \"9\", which is not a number from 1 to 4", both},
        {"a step of zero", Replaced("pcount=\"5\"", "pcount=\"0\""), "the pcount \"0\"", both},
        {"an unknown detail", Replaced("detail=\"hours\"", "detail=\"weeks\""),
         "the view \"Week\" names the detail \"weeks\", which is not defined", both},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("history.xml"), c.bytes);
        // The loader alone.
        const QStringList problems = TViewManager(path).Problems();
        // The loader gives a list, so its problems are joined and the expected one may stand
        // anywhere among them.
        EXPECT_TRUE(problems.join(QLatin1Char('|')).contains(QLatin1String(c.problem)))
            << problems.join(QLatin1Char('|')).toStdString();

        // The start-up: one message, naming the file; the viewer goes on.
        reports.list.clear();
        // Damage doesn't fail the start-up operation. The reports were emptied just before, so the
        // count below covers this round only.
        EXPECT_TRUE(StartWindow(path));
        EXPECT_TRUE(window->Initialized());
        const QStringList texts = ConfigurationTexts();
        // Fatal, because the lines below read the first text.
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Configuration file \"%1\" is damaged: ").arg(path)))
            << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QLatin1String(c.problem))) << texts[0].toStdString();
        EXPECT_EQ(Views(), c.views);
        // Ends this window before the next round; otherwise StartWindow would build the new one
        // while the old still lived.
        window.reset();
    }
}

TEST_F(DamagedFiles, TheShippedConfigurationHasNothingToTell)
{
    EXPECT_EQ(TViewManager(ShippedHistory()).Problems(), QStringList());
    EXPECT_TRUE(StartWindow());
    EXPECT_EQ(ConfigurationTexts(), QStringList());
    // Tied to the shipped history.xml: a view added or removed there changes this number.
    EXPECT_EQ(Views().size(), 3);
}

TEST_F(DamagedFiles, ACounterListIsRefusedWithWhatIsWrongAndTheTrendsStay)
{
    const QByteArray good =
        "<?xml version=\"1.0\"?><TrendViewCntList ShowMinMax=\"false\"><Date RangeType=\"Day\" Value=\"05-06-2009\"/>"
        "<Counter><Name>Server|Requests</Name><Server>FS1</Server>"
        "<Function Name=\"Average\" Enabled=\"true\" Color=\"$00FF0000\"/></Counter></TrendViewCntList>";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* problem;
    } cases[] = {
        {"empty", "", "(line "},
        {"not XML", "Server|Requests on FS1", "(line 1, column"},
        {"truncated", good.left(good.size() - 30), "(line 1, column"},
        {"another root", "<TrendList><Counter/></TrendList>", "The root element is not TrendViewCntList."},
        {"a counter without its name", QByteArray(good).replace("<Name>Server|Requests</Name>", ""),
         "Counter 1 has no \"Name\""},
        {"a counter without its server", QByteArray(good).replace("<Server>FS1</Server>", ""),
         "Counter 1 has no \"Server\""},
    };
    // One window serves all cases, so each list meets a viewer that has already refused the ones
    // before it.
    ASSERT_TRUE(StartWindow());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("list.tvc"), c.bytes);
        try {
            // The loader alone refuses by throwing; returning normally is the failure, recorded
            // without leaving the test.
            ReadCounterList(path);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.problem))) << e.what();
        }
        // StartWindow made ShowError append here, so without the clearing the texts of earlier
        // rounds would be counted too.
        errors.clear();
        // Unlike the loader, the window doesn't throw: it returns false and shows one text that
        // names the file and carries the loader's problem.
        EXPECT_FALSE(window->LoadCounterList(path));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Can't load counter file %1.").arg(path)))
            << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QLatin1String(c.problem))) << errors[0].toStdString();
        EXPECT_TRUE(window->Initialized());
    }
    // The good one still loads after them.
    const QString path = Write(QStringLiteral("list.tvc"), good);
    // The last refused case left its text here, which would spoil the comparison with an empty
    // list.
    errors.clear();
    EXPECT_TRUE(window->LoadCounterList(path));
    EXPECT_EQ(errors, QStringList());
}

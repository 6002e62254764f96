// The condition language of data list filters: the parser's postfix output
// and errors, the evaluator's results for defined and undefined operations,
// and the filter built on both.
#include "foundation/Packet.h"
#include "monitor/datalists/DataFilter.h"
#include "monitor/datalists/ExprParser.h"
#include "monitor/datalists/RPNEvaluator.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

namespace {

// A condition passes through three layers: the parser turns infix text into postfix text, the
// evaluator runs postfix text over named variables, and the filter joins the two and cuts rows
// down to the chosen columns. The parser and evaluator tests feed their layer hand-written text,
// so a failure there points to one layer, while the filter tests run the whole path. Field
// definitions and rows travel in packets without column marks, so both must list the columns in
// the same order.
struct ParseResult {
    QString output;
    QStringList errors;
};

// The callbacks are set before Parse, which asks them whether a name is a variable or a function.
// Errors are gathered in a list and do not end the helper, so a test sees both the output and the
// messages.
ParseResult ParseText(const QString& text)
{
    TExprParser parser;
    ParseResult result;
    parser.SetOnError([&](int, const QString& message) { result.errors << message; });
    parser.SetOnIsVariable([](const QString& name) { return name == "A" || name == "B" || name == "X" || name == "USER" || name == "PID"; });
    // Returns false for an unknown name; otherwise count receives the number of arguments the
    // parser then demands.
    parser.SetOnGetFunctionInfo([](const QString& name, int& count) {
        if (name == "ONE") count = 1;
        else if (name == "THREE") count = 3;
        else if (name == "UPCASE") count = 1;
        else return false;
        return true;
    });
    parser.Parse(text);
    // Trimmed because blanks at the ends carry no meaning.
    result.output = parser.Output().trimmed();
    return result;
}

TEST(ExprParser, PostfixAndErrorsOfTheTable)
{
    struct Case {
        const char* text;
        const char* output; // null: not checked
        const char* error;  // null: no error
    };
    // "-12" is one literal, but "- 12" is a negation, written as "!" after its operand; the "!" of
    // the source comes out as "!!". && binds tighter than =, so A = 1 && B = 2 is read as (A = (1
    // && B)) = 2, and comparisons joined by && need brackets, as in the PID row. A text without
    // its closing quote is accepted.
    const Case cases[] = {
        {"-12", "-12", nullptr},
        {"- 12", "12 !", nullptr},
        {"-.5", "-.5", nullptr},
        {"(-X)", nullptr, "Invalid Expression Syntax"},
        {"A = 1 && B = 2", "A 1 B && = 2 =", nullptr},
        {"A ! B", "A B !!", nullptr},
        {"(PID > 10) && (UPCASE(USER) = \"ROOT\")", "PID 10 > USER UPCASE \"ROOT\" = &&", nullptr},
        {"ONE(A, B)", nullptr, "Too many function arguments"},
        {"THREE(A)", nullptr, "Invalid argument number of function THREE"},
        {"ONE()", nullptr, "Invalid Expression Syntax"},
        {"(A = 1", nullptr, "Unpaired left bracket found"},
        {"A = 1)", nullptr, "Unpaired right bracket found"},
        {"A = \"open", "A \"open =", nullptr},
        {"A +- 1", nullptr, "Invalid or missing operator"},
        {"NOPE = 1", nullptr, "Invalid identifier (variable or function expected): NOPE"},
        {"NOPE(A)", nullptr, "Invalid function name: NOPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParseResult result = ParseText(QString::fromUtf8(c.text));
        if (c.output)
            EXPECT_EQ(result.output, QString::fromUtf8(c.output));
        // Looks for the message among those reported, since one mistake may cause further errors.
        if (c.error)
            EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.error))) << result.errors.join("|").toStdString();
        else
            EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join("|").toStdString();
    }
}

// X is set for each expression, used or not, and the functions are the filter's own.
TExprValue Eval(const QString& postfix, qint64 x = 0)
{
    TRPNEvaluator evaluator(postfix, &TDataFilter::GetFunction);
    evaluator.Variables().SetValue("X", TExprValue::Int(x));
    return evaluator.Evaluate();
}

TEST(RPNEvaluator, DefinedResultsForEveryOperation)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    struct Case {
        const char* postfix;
        qint64 x;
        bool empty;
        double expected;
    };
    // The operators are those the parser writes: "!" negates, "!!" is the logical not and "~"
    // flips the bits, so 5 gives -5 and -6. In "X 63 >>" with X = -1, the top bit lands in place 0
    // and gives 1, where a shift keeping the sign would give -1. "10" > 9 compares as numbers; as
    // texts "10" would sort before "9".
    const Case cases[] = {
        {"7 0 /", 0, false, 0},        // a division by zero is 0
        {"7 0 %", 0, true, 0},         // a remainder by zero fails
        {"7 2 %", 0, false, 1},
        {"1 64 <<", 0, false, 0},      // shifts outside 0..63 give 0
        {"1 -1 <<", 0, false, 0},
        {"X 64 >>", -1, false, 0},
        {"X 63 >>", -1, false, 1},     // right shifts fill with zeros
        {"1 62 <<", 0, false, double(qint64(1) << 62)},
        {"X 1 +", max, false, double(min)},   // 64-bit sums wrap
        {"X 1 -", min, false, double(max)},
        {"X 2 *", max, false, -2},
        {"X 1 %", 0, false, 0},
        {"X -1 %", min, false, 0},
        {"\"ABC\" 1 +", 0, true, 0},   // a text that is no number fails
        {"1 +", 0, true, 0},           // too few operands fail
        {"+", 0, true, 0},
        {"5 !", 0, false, -5},
        {"0 !!", 0, false, 1},
        {"5 ~", 0, false, -6},
        {"2 3 <", 0, false, 1},
        {"\"B\" \"A\" >", 0, false, 1},
        {"\"10\" 9 >", 0, false, 1},
        {"1.5 2 *", 0, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.postfix);
        const TExprValue v = Eval(QString::fromUtf8(c.postfix), c.x);
        EXPECT_EQ(v.IsEmpty(), c.empty);
        if (!c.empty && !v.IsEmpty()) {
            // A result is either real or integer. Both are compared as doubles, so that one column
            // of expected values serves the whole table.
            const double got = v.kind == TExprValue::Kind::Real ? v.real : double(v.integer);
            EXPECT_EQ(got, c.expected);
        }
    }
}

// The remainder, the bit operations and the shifts need whole numbers. NaN has no integer form,
// and 1E300 is far above the 64-bit limit of about 9.2E18, so the result is empty.
TEST(RPNEvaluator, NaNAndHugeDoublesFailWhenMadeIntegers)
{
    // 0/0 is 0 by the division rule; NaN arrives from a text.
    EXPECT_TRUE(Eval("\"NAN\" 1 %").IsEmpty());
    EXPECT_TRUE(Eval("1e300 1 &").IsEmpty() || Eval("\"1E300\" 1 &").IsEmpty());
    EXPECT_TRUE(Eval("\"1E300\" 1 &").IsEmpty());
    EXPECT_TRUE(Eval("\"1E300\" 1 <<").IsEmpty());
}

TEST(RPNEvaluator, CachesUntilAVariableChanges)
{
    int calls = 0;
    TRPNEvaluator evaluator(" X COUNT", [&](const QString& name, TExprFunction& f) {
        if (name != "COUNT")
            return false;
        // Puts its argument back unchanged, so the result equals X, while calls counts the real
        // evaluations.
        f = [&](TEvalStack& stack) {
            ++calls;
            stack.Push(stack.Pop());
        };
        return true;
    });
    evaluator.Variables().SetValue("X", TExprValue::Int(3));
    EXPECT_EQ(evaluator.Evaluate().integer, 3);
    EXPECT_EQ(evaluator.Evaluate().integer, 3);
    evaluator.Variables().SetValue("X", TExprValue::Int(3)); // an equal value keeps the cache
    EXPECT_EQ(evaluator.Evaluate().integer, 3);
    EXPECT_EQ(calls, 1);
    // A different value drops the cached result, and the function runs a second time.
    evaluator.Variables().SetValue("X", TExprValue::Int(4));
    EXPECT_EQ(evaluator.Evaluate().integer, 4);
    EXPECT_EQ(calls, 2);
    // A malformed number is refused when the expression is set, before any Evaluate.
    EXPECT_THROW(evaluator.SetExpression(" 1.2.3 1 +"), Exception);
}

// ---- the filter

IPacket Fields()
{
    auto p = NewPacket();
    p->WriteString("ProcessID");
    p->WriteInteger(3);
    p->WriteString("Executable");
    p->WriteInteger(0);
    p->WriteString("CPUUtilization");
    p->WriteInteger(2);
    p->WriteString("User");
    p->WriteInteger(0);
    p->WriteString("Threads");
    p->WriteInteger(3);
    // The size is set to the end of the last write, so that reading up to Eof stops after the last
    // pair.
    p->SetSize(qint32(p->GetPosition()));
    return p;
}

IPacket Row(qint32 pid, const QString& exe, double cpu, const QString& user, qint32 threads = 1)
{
    auto p = NewPacket();
    p->WriteVariant(TPacketVariant(pid));
    p->WriteVariant(TPacketVariant(exe));
    p->WriteVariant(TPacketVariant(cpu));
    p->WriteVariant(TPacketVariant(user));
    p->WriteVariant(TPacketVariant(threads));
    p->SetSize(qint32(p->GetPosition()));
    // Back to the start, so that a reader begins with the first column.
    p->Rewind();
    return p;
}

// Reads the integer after each name only to step over it. The packet is shared with the filter, so
// it is rewound before reading and again afterwards.
QStringList Names(const IPacket& defs)
{
    QStringList names;
    defs->Rewind();
    while (!defs->Eof()) {
        names << defs->ReadString();
        defs->ReadInteger();
    }
    defs->Rewind();
    return names;
}

TEST(DataFilter, TheConsolesTextsInAnyCase)
{
    TDataFilter filter;
    filter.SetFilter("select Executable, CPUUtilization where CPUUtilization > 0", "ProcessID", Fields());
    // The key column comes first although the select list does not name it.
    EXPECT_EQ(Names(filter.GetFieldDefs()), QStringList({"ProcessID", "Executable", "CPUUtilization"}));
    // A rejected row comes back as null: a utilization of 0 is not above 0.
    EXPECT_FALSE(filter.Apply(Row(1, "init", 0, "root")));
    const IPacket kept = filter.Apply(Row(2, "sshd", 1.5, "root"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ReadVariant().ToInt(), 2);
    EXPECT_EQ(kept->ReadVariant().ToString(), "sshd");
    EXPECT_EQ(kept->ReadVariant().ToDouble(), 1.5);
    EXPECT_TRUE(kept->Eof());

    TDataFilter second;
    second.SetFilter("Select * where (ProcessID = 42) && (Threads >= 0)", "ProcessID", Fields());
    EXPECT_EQ(Names(second.GetFieldDefs()).size(), 5);
    const IPacket row = Row(42, "x", 0, "u");
    EXPECT_EQ(second.Apply(row), row) << "every column chosen: the row itself";
    EXPECT_FALSE(second.Apply(Row(41, "x", 0, "u")));
}

TEST(DataFilter, ErrorsAndSpecialTexts)
{
    TDataFilter filter;
    try {
        filter.SetFilter("Select Nothing", "ProcessID", Fields());
        FAIL();
    } catch (const Exception& e) {
        // The name is reported in capitals because the filter text is upper-cased before it is
        // read.
        EXPECT_EQ(e.message(), "Invalid column name: NOTHING");
    }
    try {
        filter.SetFilter("* where", "ProcessID", Fields());
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Error parsing table query (identifier expected)");
    }
    try {
        filter.SetFilter("Select * where (User = 1", "ProcessID", Fields());
        FAIL();
    } catch (const Exception& e) {
        // The parser's own message follows the filter's prefix.
        EXPECT_EQ(e.message(), "Error paring query expression: Unpaired left bracket found");
    }

    // Text constants are upper-cased too: only UpCase matches a small user.
    filter.SetFilter("Select * where User = \"root\"", "ProcessID", Fields());
    EXPECT_FALSE(filter.Matches(*Row(1, "a", 0, "root")));
    filter.SetFilter("Select * where UpCase(User) = \"root\"", "ProcessID", Fields());
    EXPECT_TRUE(filter.Matches(*Row(1, "a", 0, "root")));
    EXPECT_FALSE(filter.Matches(*Row(1, "a", 0, "daemon")));

    // Without a Select the condition is not applied: process 2 passes although 1 was asked for,
    // and the column packet stays empty.
    filter.SetFilter("Where ProcessID = 1", "ProcessID", Fields());
    EXPECT_TRUE(filter.Matches(*Row(2, "a", 0, "root")));
    EXPECT_EQ(filter.GetFieldDefs()->GetSize(), 0);

    // A Where with nothing after it lets the row pass.
    filter.SetFilter("Select * Where", "ProcessID", Fields());
    EXPECT_TRUE(filter.Matches(*Row(2, "a", 0, "root")));

    // A condition naming no column is the same for every row.
    filter.SetFilter("Select * where 1 = 1", "ProcessID", Fields());
    EXPECT_TRUE(filter.Matches(*Row(2, "a", 0, "root")));
    EXPECT_TRUE(filter.Matches(*Row(3, "b", 0, "root")));
    filter.SetFilter("Select * where 1 = 2", "ProcessID", Fields());
    EXPECT_FALSE(filter.Matches(*Row(2, "a", 0, "root")));

    // The same text twice keeps the first column packet.
    filter.SetFilter("Select User", "ProcessID", Fields());
    const IPacket first = filter.GetFieldDefs();
    // Differs from the text before only in letter case, which counts as the same. The empty packet
    // given here is not used; a new parse would not find the column User in it.
    filter.SetFilter("select user", "ProcessID", NewPacket());
    EXPECT_EQ(filter.GetFieldDefs(), first);

    // The text sought comes first, the text searched second. The constant is in capitals and the
    // comparison is exact, so the path in small letters fails.
    filter.SetFilter("Select * where StrContains(\"SSH\", Executable) && (Length(User) = 4)", "ProcessID", Fields());
    EXPECT_TRUE(filter.Matches(*Row(1, "/USR/SBIN/SSHD", 0, "root")));
    EXPECT_FALSE(filter.Matches(*Row(1, "/usr/sbin/sshd", 0, "root")));
    // Positions count from 1: two characters of 1234 from position 2 are "23"; counted from 0 they
    // would be "34". The number is taken as text for this.
    filter.SetFilter("Select * where SubStr(ProcessID, 2, 2) = \"23\"", "ProcessID", Fields());
    EXPECT_TRUE(filter.Matches(*Row(1234, "a", 0, "root")));
}

} // namespace

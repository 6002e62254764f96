/*
 * Colours a server command file one line at a time. The editor passes styleText a byte range,
 * which is widened to whole lines; StyleLine then returns one style per character, and styleText
 * hands these on as byte counts. StyleLine needs only the text, not an editor, and nothing carries
 * over from one line to the next, so styling can begin at any line.
 */
#include "shell/textfiles/NcfLexer.h"

#include "shell/textfiles/QsciHeaders.h"

#include <QColor>
#include <QFont>

namespace {

// Entries must be lower case, because IsCommand lowers the word before looking it up. A phrase
// such as "add name space" counts as three separate words, and repeated entries merge in the set.
const char kCommands[] =
    "abort remirror activate server add name space alert alias appletviewer applet bind bindery break broadcast "
    "clear station cls config cset disable login tts dismount display environment interrputs ipx networks servers "
    "modified processors slp addresses attributes services down echo off on emergency console enable env envset "
    "exit extcheck file halt help httpbind httpcloseport httpopenport httpunbind idlj initialize system internal net "
    "jar jarsigner javac javadoc javah javakey javap keyb keytool language list devices stage storage adapters "
    "device bindings load loadstage magazine media memory map mirror status modules mount mserver native2ascii ncp "
    "dump stats trace maintenance netbasic shell nss nwcterm pause protect protection protocol register psm pver "
    "rebuild register reinitializeremirror partition remove dos reset router restart rmic rmid rmiregistry scan all "
    "for new search secure send serialver set setenv shutdown speed spool start stop swap time tnameserv track "
    "unbind unload ups version vmdismount vmmount vmvolumes volume volumes";

const QSet<QString>& CommandWords()
{
    // Built on the first lookup and kept, since StyleLine asks for nearly every word it meets.
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const QString& w : QString::fromLatin1(kCommands).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            set.insert(w);
        return set;
    }();
    return words;
}

// The dot keeps a name like "startup.ncf" in one piece, so "load.x" is not taken for the command
// "load".
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$');
}

} // namespace

TNcfLexer::TNcfLexer(QObject* parent) : QsciLexerCustom(parent)
{
    setDefaultFont(QFont(QStringLiteral("Tahoma"), 9));
    setColor(Qt::black, Default);
    setColor(QColor(0, 128, 0), Comments);
    setColor(Qt::black, Commands);
    QFont bold(QStringLiteral("Tahoma"), 9);
    // Commands and identifiers are both black; only the bold font tells them apart.
    bold.setBold(true);
    setFont(bold, Commands);
    setColor(Qt::black, Identifiers);
    setColor(QColor(0, 0, 128), Number);
    setColor(QColor(0, 0, 128), DoubleQuotedString);
    setColor(QColor(0, 0, 128), Parameters);
}

QString TNcfLexer::description(int style) const
{
    switch (style) {
    case Default: return QStringLiteral("Default");
    case Comments: return QStringLiteral("Comments");
    case Commands: return QStringLiteral("Commands");
    case Identifiers: return QStringLiteral("Identifiers");
    case Number: return QStringLiteral("Number");
    case DoubleQuotedString: return QStringLiteral("Double quoted string");
    case Parameters: return QStringLiteral("Parameters");
    // An empty description tells QScintilla that the style number is not in use.
    default: return {};
    }
}

const char* TNcfLexer::keywords(int set) const
{
    return set == 1 ? kCommands : nullptr;
}

bool TNcfLexer::IsCommand(const QString& word)
{
    return CommandWords().contains(word.toLower());
}

QList<int> TNcfLexer::StyleLine(const QString& line)
{
    // One entry per character of the line, line end included; styleText indexes it by the same
    // positions.
    QList<int> styles(line.size(), Default);
    const QString trimmed = line.trimmed();
    // REM must stand alone or be followed by a space, so "remove" stays a command. A marker after
    // other text starts no comment.
    if (trimmed.startsWith(QLatin1Char('#')) || trimmed.startsWith(QLatin1Char(';')) ||
        trimmed.compare(QLatin1String("REM"), Qt::CaseInsensitive) == 0 ||
        trimmed.startsWith(QLatin1String("REM "), Qt::CaseInsensitive)) {
        styles.fill(Comments);
        return styles;
    }
    // Each turn styles one run from i up to end. As end starts at i + 1, the loop moves on even
    // for a character no branch knows.
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line[i];
        qsizetype end = i + 1;
        int style = Default;
        if (c == QLatin1Char('"')) {
            while (end < line.size() && line[end] != QLatin1Char('"'))
                ++end;
            // Takes in the closing quote. Without one, end is already the line size and the cap
            // holds it there: "ab with no closing quote gives 3, not 4.
            end = std::min(end + 1, line.size());
            style = DoubleQuotedString;
        } else if ((c == QLatin1Char('/') || c == QLatin1Char('-')) && (i == 0 || line[i - 1].isSpace()) &&
                   i + 1 < line.size() && IsWordChar(line[i + 1])) {
            while (end < line.size() && !line[end].isSpace())
                ++end;
            style = Parameters;
        } else if (c.isDigit()) {
            while (end < line.size() && IsWordChar(line[end]))
                ++end;
            // Digits and dots alone make a number: "6.50" is one, while "3com" becomes an
            // identifier.
            bool number = true;
            for (qsizetype k = i; k < end; ++k)
                number = number && (line[k].isDigit() || line[k] == QLatin1Char('.'));
            style = number ? Number : Identifiers;
        } else if (IsWordChar(c)) {
            while (end < line.size() && IsWordChar(line[end]))
                ++end;
            // Command words are recognised anywhere in the line, not just at its start.
            style = IsCommand(line.mid(i, end - i)) ? Commands : Identifiers;
        }
        for (qsizetype k = i; k < end; ++k)
            styles[k] = style;
        i = end;
    }
    return styles;
}

void TNcfLexer::styleText(int start, int end)
{
    QsciScintilla* editor = this->editor();
    if (!editor)
        return;
    // Whole lines, so that a comment marker is seen.
    const int firstLine = int(editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    const int lastLine = int(editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end));
    // Must be the line's start, not the requested one, because each setStyling call continues
    // where the last one stopped.
    startStyling(int(editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine)));
    for (int line = firstLine; line <= lastLine; ++line) {
        // The text includes the line end, which must be styled too or later lines would shift.
        const QString text = editor->text(line);
        const QList<int> styles = StyleLine(text);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Styles go per byte of the editor's UTF-8 text.
            const int bytes = QString(text[i]).toUtf8().size();
            // An "é" takes two bytes, so its style is set for a length of 2.
            setStyling(bytes, styles[i]);
        }
    }
}

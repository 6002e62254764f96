#pragma once
// Keyboard scripts of the console-automation module: the ".ACE" files in a
// server's SYS:SYSTEM. A script is a list of steps: text to type, a screen
// to switch to, a delay in seconds, a key to press. On disk each step is a
// line (single-byte ANSI characters, CR LF):
//
//   text     the text with every "\" doubled
//   screen   "\@" + screen name
//   delay    "\" + digits
//   key      "\" + key name
//
// Several commands may share a line, separated by ";"; an empty line ends
// the script. A file whose first byte is 0 has been encoded by the module
// and is not read here. The files themselves: ScriptFiles.h.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

struct TSCItem {
    enum Kind : std::uint8_t { Text = 1, Screen = 2, Delay = 3, Key = 4 };
    Kind kind = Text;
    QString text; // the characters, the screen name, the digits or the key name

    bool operator==(const TSCItem&) const = default;
};

class TSCList {
public:
    QList<TSCItem> items;

    // The steps of a script's bytes, up to the end of the script.
    static TSCList Parse(const QByteArray& bytes);
    // The bytes of the steps. An empty text step is left out: its empty
    // line would end the script and lose every later step.
    QByteArray ToBytes() const;
};

// Why a step's text cannot be stored as that kind of step, or "" when it
// can: a text must not hold a line end; a screen or key name must not be
// empty nor hold ";" or a line end (either would end the command early);
// a delay is 1 to 86400 seconds.
QString StepTextError(TSCItem::Kind kind, const QString& text);

#pragma once
// Highlighting of server command files (NCF) in the text editor: comments,
// console command words, identifiers, numbers, quoted strings and
// parameters ("/X", "-X").
#include "shell/textfiles/QsciHeaders.h"

#include <QSet>
#include <QString>

class TNcfLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default = 0, Comments = 1, Commands = 2, Identifiers = 3, Number = 4, DoubleQuotedString = 5, Parameters = 6 };

    explicit TNcfLexer(QObject* parent = nullptr);
    const char* language() const override { return "NCF"; }
    QString description(int style) const override;
    const char* keywords(int set) const override;
    void styleText(int start, int end) override;

    static bool IsCommand(const QString& word);
    // The style of each character of one line.
    static QList<int> StyleLine(const QString& line);
};

#pragma once
// The resource locale of a program and the code pages of its texts.
//
// A program may be registered under "Software\Borland\Locales" (current
// user first, then the machine) with a value named by its path: "PL"
// selects code page 1250, "JPN" code page 932; anything else, or no value,
// leaves the suite's ANSI code page (Windows-1252). The code page decides
// how ANSI texts of the program convert, its XML output included.
#include <QByteArray>
#include <QLocale>
#include <QString>

// The value of the program's path (empty = this program's); when missing
// the canonical form of the path is tried as the name. Empty when there is
// none.
QString ReadResourceLocale(const QString& programPath = QString());
// Reads this program's locale and applies it.
void InitResourceLocale();
// "PL" (any case): code page 1250, locale id 21; "JPN": 932, 17; anything
// else: none chosen (-1, -1).
void ApplyResourceLocale(const QString& name);

// The chosen code page, else the suite's ANSI code page 1252.
int ResourceCodePage();
// The language id of the locale (21 Polish, 17 Japanese); -1 = none.
int ResourceLocaleId();
// The default ANSI code page of a Windows locale id (1045 gives 1250, 1041
// gives 932, ...); 1252 for locales without one of their own.
int CodePageOfLocale(int lcid);

// Conversions between the bytes of a code page (-1 = ResourceCodePage,
// 65001 = UTF-8) and text. An unknown code page throws an Exception.
QString AnsiToWideCP(const QByteArray& text, int codePage = -1);
QByteArray WideToAnsiCP(const QString& text, int codePage = -1);
QByteArray WideToUtf8(const QString& text);
// ANSI bytes of the resource code page as UTF-8.
QByteArray AnsiToUtf8Ex(const QByteArray& text);
// The bytes of the code page with <, &, >, ", ' and the non-breaking space
// escaped as entities, character by character (a double-byte character
// whose second byte looks like one of them stays intact).
QByteArray EscapeTextCP(const QByteArray& text, bool keepEntities, int codePage = -1);

// Number formats of English (United States) and Polish.
QLocale EnglishFormatSettings();
QLocale PolishFormatSettings();

// Writes an XML file (through a temporary file renamed into place): the
// declaration "<?xml version="1.0" encoding="UTF-8"?>" with CR LF; when a
// comment is given "<!-- comment -->" with CR LF ("--" inside the comment
// becomes "- -" so the file stays well-formed); then the body: ANSI bytes
// of the resource code page converted to UTF-8, or text as UTF-8. Throws
// an Exception naming the file when it cannot be written.
void WriteXmlFile(const QString& fileName, const QString& comment, const QByteArray& ansiBody);
void WriteXmlFile(const QString& fileName, const QString& comment, const QString& body);
// The comment as it is written.
QString SanitizeXmlComment(const QString& comment);

#pragma once
// The directory's small pure parts: the class-kind table, network-address
// lines, text helpers and the console's default context and tree.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The kind number of a base class: the first row of the table whose
// fragment occurs in className (case-sensitive); 0 when none does. Kind 1
// is "[Public]" and "[Root]", which the object routines give themselves.
int GetNDSClassKind(const QString& className);

// The text line of one network-address value: "TCP=127.0.0.5:524",
// "IPX=1020304:00001B2C3D4E:1105", "https=//host:8009/portal", ...; nullopt
// for a type without a line and for an address of the wrong length (6
// bytes for IP, UDP and TCP, 12 for IPX). For type 13 address holds the
// URL's UTF-16 text.
std::optional<QString> FormatNetAddressLine(std::uint32_t type, const QByteArray& address);

// text without its trailing ch characters.
QString TrimRightChar(const QString& text, QChar ch);

// The text's NUL-terminated bytes for a C interface; a valid pointer to an
// empty string, never a null pointer, for an empty text.
const char* PCharOrEmpty(const QByteArray& text);

// The name context and tree of the console's selected server; empty until
// set. Safe to read from any thread.
QString DefaultNDSContext();
QString DefaultNDSTree();
void SetDefaultNDSContext(const QString& context);
void SetDefaultNDSTree(const QString& tree);

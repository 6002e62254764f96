#pragma once
// A mail message in Internet message form (RFC 5322 with MIME): a text
// body and file attachments, all base64-encoded, header texts beyond plain
// ASCII as encoded words (RFC 2047). Header values holding CR or LF are
// refused, so no value can add header lines of its own; addresses must be
// plain "local@domain" addresses.
#include "foundation/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class EMailError : public Exception {
public:
    using Exception::Exception;
};

struct TMailAddress {
    QString Name;
    QString Address;
};

class TMailMessage {
public:
    TMailAddress From;
    QList<TMailAddress> To;
    TMailAddress ReplyTo;
    QString Subject;
    QString Body;
    QStringList Attachments;  // files, attached under their file names
    // Adds "X-Unsent: 1": mail programs open the file as a draft to send.
    bool Unsent = false;

    // Lines end with CR LF. Throws EMailError for a refused header value
    // or address, or an attachment that cannot be read.
    QByteArray Compose() const;

    // Throws EMailError naming what when value holds CR or LF.
    static void CheckHeaderValue(const QString& what, const QString& value);
    // Throws EMailError unless address is empty or a usable address.
    static void CheckAddress(const QString& address);
    // ASCII text as it is; other text as UTF-8 encoded words.
    static QByteArray EncodeHeaderText(const QString& text);
    // "Name <address>", the name quoted or encoded as needed; the bare
    // address without a name.
    static QByteArray FormatAddress(const TMailAddress& address);
};

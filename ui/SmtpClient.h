#pragma once
// Sending one mail message over SMTP through libcurl: STARTTLS when the
// server offers it (the certificate and host name checked), plain SMTP when
// it does not. libcurl is bound at run time (libcurl.so.4), so the
// interface library needs no link-time dependency on it.
#include "foundation/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class ESmtpError : public Exception {
public:
    using Exception::Exception;
};

struct TSmtpServer {
    QString Host;
    int Port = 25;
    int ConnectTimeoutSeconds = 30;
    // The whole exchange; a server that stops answering ends it.
    int TimeoutSeconds = 120;
};

// from and recipients are plain addresses (the envelope); message is the
// whole message (MailMessage.h). Throws ESmtpError with the reason.
void SendSmtpMessage(const TSmtpServer& server, const QString& from, const QStringList& recipients,
                     const QByteArray& message);

/*
 * Turns export lines or plain text into a file in a temporary folder and passes it on for mailing.
 * Send drives the steps in order: make the folder, write the data, zip it if large, then take one
 * of three routes. folder_ must outlive a hand-off, since another program may read the attachment
 * after Send has returned. The steps report trouble through Fail, whose false result Send passes
 * to its caller.
 */
#include "ui/SendExportData.h"

#include "ui/BusyCursor.h"
#include "ui/ExecFile.h"
#include "ui/ExportSaveDlgs.h"
#include "ui/SmtpClient.h"
#include "foundation/ZipArchive.h"

#include "platform/Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

TSendExportData::TSendExportData(QObject* owner) : QObject(owner) {}

// Defined where QTemporaryDir is complete, which the unique_ptr needs to destroy it; the header
// only declares that class.
TSendExportData::~TSendExportData()
{
    // A hand-off's folder stays for the mail program that may still read it.
    if (folder_)
        folder_->setAutoRemove(false);
}

void TSendExportData::SaveTextToFile(const QString& fileName, const QString& text)
{
    WriteExportFile(fileName, ExportLinesBytes(SplitExportLines(text), efHTML));
}

// With a handler it returns false, so callers can write "return Fail(...)"; without one it does
// not return at all, and code placed after the call is skipped.
bool TSendExportData::Fail(const QString& message)
{
    if (OnSendError) {
        OnSendError(message);
        return false;
    }
    throw EMailError(message);
}

bool TSendExportData::Send()
{
    attachedFile_.clear();
    messageFile_.clear();
    zipFailed_ = false;
    // The previous hand-off's folder goes now.
    folder_.reset();
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kalmora-mail-XXXXXX"));
    if (!folder->isValid())
        return Fail(QStringLiteral("Could not find the temporary directory on this computer"));
    // Held in the member because a local QTemporaryDir would delete the folder on return.
    folder_ = std::move(folder);

    BusyCursor busy;
    QString file;
    try {
        TExportDataFormat format = efHTML;
        QStringList lines;
        if (ExportModule) {
            format = ExportModule->ExportFormat;
            lines = ExportModule->GetLines();
        } else {
            lines = SplitExportLines(data_);
        }
        file = QDir(folder_->path()).filePath(ApplyFormatExt(QStringLiteral("data"), format));
        WriteExportFile(file, ExportLinesBytes(lines, format));
    } catch (const Exception& error) {
        return Fail(error.message());
    }
    if (!ZipIfLarge(file))
        return false;
    attachedFile_ = file;

    // Both switches are true by default, so this route wins; SMTP is reached only when both are
    // false.
    if (SendUsingMAPI)
        return LaunchMailClient(file);
    if (SendByOutlookExpress)
        return SaveUnsentMessage(folder_->path(), file);
    const bool sent = SendBySmtp(file);
    // The SMTP exchange is over, so nothing needs the file now. AttachedFile() then names a path
    // that no longer exists.
    folder_.reset();
    return sent;
}

// True means go on, with file possibly changed to the archive's path. At ZipMinSizeKB 100 a file
// of 102400 bytes is left alone and one of 102401 is zipped.
bool TSendExportData::ZipIfLarge(QString& file)
{
    if (!ZipAtachment || QFileInfo(file).size() <= qint64(ZipMinSizeKB) * 1024)
        return true;
    const QFileInfo info(file);
    const QString archive = info.dir().filePath(info.completeBaseName() + QStringLiteral(".zip"));
    try {
        ZipFiles(archive, {file});
    } catch (const EZipError& error) {
        zipFailed_ = true;
        QFile::remove(archive);
        return Fail(QStringLiteral("Error while ZIP file\r%1").arg(error.message()));
    }
    // Removed once the archive is complete, so a failed zip leaves the data file in place.
    QFile::remove(file);
    file = archive;
    return true;
}

TMailMessage TSendExportData::Message(const QString& file) const
{
    TMailMessage message;
    message.From = {MailOptions.FromName, MailOptions.FromAddress};
    if (!MailOptions.ToAddress.isEmpty())
        message.To << TMailAddress{MailOptions.ToName, MailOptions.ToAddress};
    message.ReplyTo = {MailOptions.ReplyToName, MailOptions.ReplyToAddress};
    message.Subject = MailOptions.Subject;
    message.Body = MailOptions.Body;
    message.Attachments << file;
    return message;
}

bool TSendExportData::LaunchMailClient(const QString& file)
{
    const QString program = QStringLiteral("xdg-email");
    QStringList arguments{QStringLiteral("--utf8")};
    // This route does not go through Compose, so the values are checked here before they become
    // command arguments.
    try {
        TMailMessage::CheckHeaderValue(QStringLiteral("subject"), MailOptions.Subject);
        TMailMessage::CheckHeaderValue(QStringLiteral("address"), MailOptions.ToAddress);
        TMailMessage::CheckAddress(MailOptions.ToAddress);
    } catch (const EMailError& error) {
        return Fail(error.message());
    }
    if (!MailOptions.Subject.isEmpty())
        arguments << QStringLiteral("--subject") << MailOptions.Subject;
    if (!MailOptions.Body.isEmpty())
        arguments << QStringLiteral("--body") << MailOptions.Body;
    if (!file.isEmpty())
        arguments << QStringLiteral("--attach") << file;
    if (!MailOptions.ToAddress.isEmpty())
        arguments << MailOptions.ToAddress;
    try {
        platform::process::startProgram(program, arguments);
    } catch (const platform::process::ProcessError&) {
        return Fail(QStringLiteral("Can't open default mail application. File not found \"%1\".").arg(program));
    }
    return true;
}

bool TSendExportData::SaveUnsentMessage(const QString& folder, const QString& file)
{
    TMailMessage message = Message(file);
    message.Unsent = true;
    const QString eml = QDir(folder).filePath(QStringLiteral("export.eml"));
    // The message is written before the data file is removed, so a failed write leaves the data in
    // place.
    try {
        WriteExportFile(eml, message.Compose());
    } catch (const Exception& error) {
        return Fail(error.message());
    }
    // The message carries the data now.
    QFile::remove(file);
    // Set before opening, so MessageFile() names the message even when it cannot be opened.
    messageFile_ = eml;
    if (!ExecuteFile(parent(), eml))
        return Fail(QStringLiteral("Can't open the mail message \"%1\".").arg(eml));
    return true;
}

bool TSendExportData::SendBySmtp(const QString& file)
{
    try {
        const TMailMessage message = Message(file);
        const QByteArray text = message.Compose();
        TSmtpServer server;
        server.Host = SMTPOptions.Host;
        server.Port = SMTPOptions.Port;
        QStringList recipients;
        if (!MailOptions.ToAddress.isEmpty())
            recipients << MailOptions.ToAddress;
        SendSmtpMessage(server, MailOptions.FromAddress, recipients, text);
    } catch (const Exception& error) {
        return Fail(error.message());
    }
    return true;
}

bool ExportOrSend(TCustomExport& exportModule, bool send)
{
    if (!send)
        return exportModule.Execute();
    // The sender dies on return, but its destructor leaves the folder in place for the mail
    // program. No OnSendError is set, so a failed step throws.
    TSendExportData sender;
    sender.ExportModule = &exportModule;
    return sender.Send();
}

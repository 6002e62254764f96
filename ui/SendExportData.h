#pragma once
// Mailing exported data. Send asks the export (or takes the text set with
// SetData, as HTML) for its lines, saves them as "data" with the format's
// extension in a new private temporary folder, zips the file when it is
// larger than ZipMinSizeKB × 1024 bytes, and hands it on by the first way
// that applies:
// - SendUsingMAPI: the desktop's mail program, through "xdg-email" with
//   subject, body, attachment and recipient as separate arguments;
// - SendByOutlookExpress: an unsent message "export.eml" (the data
//   attached, "X-Unsent: 1") opened by the desktop's program for it;
// - otherwise SMTP to SMTPOptions (STARTTLS when the server offers it).
// Header values with CR or LF are refused before anything is handed on.
// A failure goes to OnSendError when set; otherwise it is thrown as an
// EMailError. The folder of a hand-off stays for the mail program (the
// next Send of the same sender removes it); after SMTP it is removed.
#include "ui/CustomExport.h"
#include "ui/MailMessage.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

struct TMailOptions {
    QString ToName;
    QString ToAddress;
    QString FromName;
    QString FromAddress;
    QString ReplyToName;
    QString ReplyToAddress;
    QString Subject;
    QString Body;
};

struct TSMTPOptions {
    QString Host;
    int Port = 25;
};

class TSendExportData : public QObject {
    Q_OBJECT
public:
    explicit TSendExportData(QObject* owner = nullptr);
    ~TSendExportData() override;

    // Not owned; cleared when it is destroyed.
    QPointer<TCustomExport> ExportModule;
    TMailOptions MailOptions;
    TSMTPOptions SMTPOptions;
    bool SendUsingMAPI = true;
    bool SendByOutlookExpress = true;
    bool ZipAtachment = true;
    int ZipMinSizeKB = 100;
    std::function<void(const QString& message)> OnSendError;

    // The text sent when there is no export module.
    void SetData(const QString& text) { data_ = text; }
    QString Data() const { return data_; }
    bool ZipFailed() const { return zipFailed_; }

    // True when the data was handed on or sent.
    bool Send();

    // What the last Send attached and, for the unsent message, wrote.
    QString AttachedFile() const { return attachedFile_; }
    QString MessageFile() const { return messageFile_; }

    // The text as lines, each ending with CR LF, in UTF-8.
    static void SaveTextToFile(const QString& fileName, const QString& text);

private:
    bool Fail(const QString& message);
    bool ZipIfLarge(QString& file);
    bool LaunchMailClient(const QString& file);
    bool SaveUnsentMessage(const QString& folder, const QString& file);
    bool SendBySmtp(const QString& file);
    TMailMessage Message(const QString& file) const;

    QString data_;
    bool zipFailed_ = false;
    QString attachedFile_;
    QString messageFile_;
    std::unique_ptr<QTemporaryDir> folder_;
};

// The export's own run (file dialog and all), or, with send, its output
// mailed with the sender's defaults. True when it was written or sent.
bool ExportOrSend(TCustomExport& exportModule, bool send);

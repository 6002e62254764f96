/*
 * Copies a log from a server or the workstation into a temporary file and runs the viewer's
 * analyser over that copy. DoExecute creates the file, CopyLog fills it through LogSource, which
 * hides where the log lies, and Analyze starts only after CopyLog has succeeded. Failures end up
 * as text in errorText_, while a cancelled copy leaves it empty. The cancel flag and the progress
 * are atomics because other threads use them during the work.
 */
#include "console/pages/logs/AnalyzerJob.h"

#include "console/pages/logs/analyzer/LogAnalyzers.h"
#include "console/pages/logs/analyzer/LogViewerIntf.h"
#include "foundation/Exception.h"
#include "netware/NWErrors.h"
#include "netware/client/ServerFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>

namespace {

// The log, on a server or on the workstation.
class LogSource {
public:
    explicit LogSource(const QString& path) : path_(path), server_(nwclient::IsServerPath(path)) {}

    // False with the reason when the log cannot be opened; exists is false
    // (and the result true) when there is no such log.
    bool Open(bool& exists, QString& error)
    {
        exists = true;
        if (server_) {
            nwclient::ServerEntry entry;
            const nwclient::NWCCODE stat = nwclient::StatServerEntry(path_, entry);
            // A directory of that name and either of these two codes count as no such log. That is
            // no error: CopyLog then succeeds with nothing copied, and the analyser gets an empty
            // file.
            if (stat == 0x89FF || stat == 0x899C || (stat == 0 && entry.isDirectory)) {
                exists = false;
                return true;
            }
            const nwclient::NWCCODE code = stat != 0 ? stat : file_.open(path_, 1);
            if (code != 0) {
                error = NWErrorText(code);
                return false;
            }
            return true;
        }
        local_.setFileName(path_);
        if (!local_.exists()) {
            exists = false;
            return true;
        }
        if (!local_.open(QIODevice::ReadOnly)) {
            error = local_.errorString();
            return false;
        }
        return true;
    }
    qint64 Size() const { return server_ ? qint64(file_.size()) : local_.size(); }
    void Seek(qint64 position)
    {
        if (server_)
            file_.seek(std::uint32_t(position));
        else
            local_.seek(position);
    }
    // Empty with the reason when nothing could be read.
    QByteArray Read(qint64 bytes, QString& error)
    {
        QByteArray data;
        if (server_) {
            const nwclient::NWCCODE code = file_.read(data, std::uint32_t(bytes));
            if (code != 0)
                error = NWErrorText(code);
        } else {
            data = local_.read(bytes);
            if (data.isEmpty())
                error = local_.errorString();
        }
        // CopyLog reads only while bytes are still due, so an empty block without an error code
        // means the log became shorter after its size was taken.
        if (data.isEmpty() && error.isEmpty())
            error = QStringLiteral("The file ended before its size");
        return data;
    }

private:
    QString path_;
    bool server_;
    nwclient::ServerFile file_;
    QFile local_;
};

QString CantAnalyze(const QString& fileName, const QString& reason)
{
    return QStringLiteral("Can't analyze file %1. %2").arg(fileName, reason);
}

} // namespace

// The analyser is asked for once, here; one set on the viewer later is not seen by this job.
TAnalyzerJob::TAnalyzerJob(ILogViewer* viewer, QWidget* control, QString fileName, qint64 readLast)
    : TJob(QStringLiteral("Log Analyzer Job")), viewer_(viewer), analyzer_(viewer ? viewer->GetAnalyzer() : nullptr),
      control_(control), fileName_(std::move(fileName)), readLast_(readLast)
{
}

TAnalyzerJob::~TAnalyzerJob()
{
    DeleteCopy();
}

// With analyzer_ gone, CancelAnalysis only sets the flag, and DoExecute stops after the copy.
void TAnalyzerJob::ForgetViewer()
{
    viewer_ = nullptr;
    analyzer_ = nullptr;
    control_ = nullptr;
}

void TAnalyzerJob::DeleteCopy()
{
    if (!tempFile_.isEmpty()) {
        QFile::remove(tempFile_);
        tempFile_.clear();
    }
}

// The flag stops the copy between two blocks; the call to the analyser reaches an analysis that is
// already running.
void TAnalyzerJob::CancelAnalysis()
{
    cancelled_ = true;
    if (analyzer_)
        analyzer_->Cancel();
}

void TAnalyzerJob::Break()
{
    TJob::Break();
    CancelAnalysis();
}

bool TAnalyzerJob::CopyLog()
{
    LogSource source(fileName_);
    bool exists = true;
    QString reason;
    if (!source.Open(exists, reason)) {
        errorText_ = CantAnalyze(fileName_, reason);
        return false;
    }
    if (!exists)
        return true;
    // The size is taken once, so lines appended during the copy are left out. With 10000 bytes and
    // readLast_ 4096, the copy starts at 5904; a readLast_ of 0 copies the whole log.
    const qint64 size = source.Size();
    qint64 total = size;
    if (readLast_ > 0 && size > readLast_) {
        source.Seek(size - readLast_);
        total = readLast_;
    }
    QFile copy(tempFile_);
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        errorText_ = CantAnalyze(fileName_, copy.errorString());
        return false;
    }
    while (copied_ < total) {
        if (Cancelled())
            return false;
        const QByteArray block = source.Read(std::min(BlockSize, total - copied_), reason);
        if (block.isEmpty()) {
            errorText_ = CantAnalyze(fileName_, reason);
            return false;
        }
        if (copy.write(block) != block.size()) {
            errorText_ = CantAnalyze(fileName_, copy.errorString());
            return false;
        }
        // Counts what was really read, as a block may be shorter than asked for. For 10000 bytes
        // in full blocks the progress goes 40, 81, 100.
        copied_ += block.size();
        copyProgress_ = total > 0 ? int(copied_ * 100 / total) : 0;
    }
    copyProgress_ = 100;
    return true;
}

void TAnalyzerJob::DoExecute()
{
    errorText_.clear();
    try {
        QTemporaryFile temp(QDir(QDir::tempPath()).filePath(QStringLiteral("lvXXXXXX")));
        // The file must outlive this local object, because it is reopened by name below;
        // DeleteCopy removes it instead.
        temp.setAutoRemove(false);
        if (!temp.open()) {
            errorText_ = temp.errorString();
            return;
        }
        // Stored before anything is copied, so that the destructor also deletes the file after a
        // failed or cancelled copy.
        tempFile_ = temp.fileName();
        temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        temp.close();
        if (!CopyLog() || !analyzer_ || Cancelled())
            return;
        QFile copy(tempFile_);
        if (!copy.open(QIODevice::ReadOnly)) {
            errorText_ = CantAnalyze(fileName_, copy.errorString());
            return;
        }
        analyzer_->Analyze(copy);
    } catch (const std::exception& e) {
        errorText_ = CantAnalyze(fileName_, ExceptionMessage(e));
    }
}

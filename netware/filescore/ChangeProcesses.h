#pragma once
// The agent's processes that change files on "TOVIK:CSE6": the deletion
// (TDelRProc) with the search that feeds it (TDelFilesProcess), and the
// change of attributes, dates and owners (TSetFielPropProcess). Each opens
// when its console option allows it and the agent answers; otherwise the
// caller does the work through the client library.
#include "netware/filescore/FileProcesses.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct TDeleteOptions;

class TDelRProc : public TRProcRequester {
public:
    // Opens with the five option bytes of the deletion.
    TDelRProc(ConnRef connRef, const TDeleteOptions& options);
    ~TDelRProc() override;

    // Reads the counters (command 0); false when the call failed.
    bool ReadCounters();
    // The file the agent asks about; empty when the call fails.
    QString GetCurrentFile();

    std::uint32_t DeletedFiles() const { return deletedFiles_; }
    std::uint32_t SkippedFiles() const { return skippedFiles_; }
    std::uint32_t SkippedDirs() const { return skippedDirs_; }
    std::uint32_t DeletedDirs() const { return deletedDirs_; }

private:
    std::uint32_t deletedFiles_ = 0, skippedFiles_ = 0, skippedDirs_ = 0, deletedDirs_ = 0;
};

// The search of a deletion: the folder's DOS form, the mask, every
// subfolder, linked to a deletion of its own (closed with it).
class TDelFilesProcess : public TDirSearchProcess {
public:
    TDelFilesProcess(ConnRef connRef, const QString& path, const TDeleteOptions& options);
    ~TDelFilesProcess() override;

    TDelRProc& Deletion() { return *deletion_; }

private:
    TDelFilesProcess(ConnRef connRef, const QString& path, std::unique_ptr<TDelRProc> deletion,
                     const TDeleteOptions& options);
    std::unique_ptr<TDelRProc> deletion_;
};

class TSetFielPropProcess : public TRProcRequester {
public:
    // Opens with the open block (TSetFileAttrCtrl::OpenParameters) when the
    // property option is on; an empty block is not sent.
    TSetFielPropProcess(ConnRef connRef, const QByteArray& openBlock);
    ~TSetFielPropProcess() override;

    // Command 0; false when the call failed.
    bool QueryStatus();
    // Command 1: go on (askAgain) or go on without asking again.
    void Answer(bool askAgain);

    bool Done() const { return done_; }
    std::uint32_t ChangedCount() const { return changed_; }
    std::uint32_t ErrorCount() const { return errors_; }
    std::uint32_t QuestionCode() const { return question_; }
    const QString& Path() const { return path_; }

private:
    bool done_ = false;
    std::uint32_t changed_ = 0, errors_ = 0, question_ = 0;
    QString path_;
};

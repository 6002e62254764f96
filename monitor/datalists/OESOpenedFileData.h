#pragma once
// One open file of a process on a Linux server, filled from lsof's field
// output. Setters mark the record changed only when a value differs.
#include <QObject>
#include <QString>

class TOESOpenedFileData : public QObject {
public:
    explicit TOESOpenedFileData(quint32 fileId = 0) : fileId_(fileId) {}

    // The list's key: unique within the list, stable while the file stays
    // open (see TOESOpenedFileList).
    quint32 FileID() const { return fileId_; }
    qint32 ProcessID() const { return processId_; }
    const QString& ProcessName() const { return processName_; }
    const QString& User() const { return user_; }
    // The descriptor number, or a negative code (FileDescriptorCode).
    qint32 FileDescriptor() const { return fileDescriptor_; }
    const QString& FileName() const { return fileName_; }
    const QString& FileType() const { return fileType_; }
    qint32 FileSize() const { return fileSize_; }
    qint32 ConnectionState() const { return connectionState_; }
    qint32 Protocol() const { return protocol_; }

    void SetFileID(quint32 value) { Store(fileId_, value); }
    void SetProcessID(qint32 value) { Store(processId_, value); }
    void SetProcessName(const QString& value) { Store(processName_, value); }
    void SetUser(const QString& value) { Store(user_, value); }
    void SetFileDescriptor(qint32 value) { Store(fileDescriptor_, value); }
    void SetFileName(const QString& value) { Store(fileName_, value); }
    void SetFileType(const QString& value) { Store(fileType_, value); }
    void SetFileSize(qint32 value) { Store(fileSize_, value); }
    void SetConnectionState(qint32 value) { Store(connectionState_, value); }
    void SetProtocol(qint32 value) { Store(protocol_, value); }

    // Copies the ten values through the setters.
    void Assign(const TOESOpenedFileData& other);

    quint32 Generation() const { return generation_; }
    void SetGeneration(quint32 generation) { generation_ = generation; }
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

private:
    template <class T>
    void Store(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        changed_ = true;
    }

    quint32 fileId_ = 0;
    qint32 processId_ = 0;
    QString processName_;
    QString user_;
    qint32 fileDescriptor_ = 0;
    QString fileName_;
    QString fileType_;
    qint32 fileSize_ = 0;
    qint32 connectionState_ = 0;
    qint32 protocol_ = 0;
    quint32 generation_ = 0;
    bool changed_ = false;
};

// lsof's descriptor text: the number itself, else "NOFD" -2, "cwd" -3,
// "rtd" -4, "txt" -5, "mem" -6, "jld" -7, "ltx" -8, "mmap" -9, "pd" -10,
// "tr" -11, anything else -1.
qint32 FileDescriptorCode(const QString& text);
// A TCP state: "CLOSED" 0 ... "TIME_WAIT" 10, anything else -1.
qint32 ConnectionStateCode(const QString& text);
// 0 "TCP", 1 "UDP", -1 otherwise.
qint32 ProtocolCode(const QString& text);

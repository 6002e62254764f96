#pragma once
// TSetFileAttrCtrl: one set of attribute, date and owner changes applied
// to every matching file below a folder (or to a list of files), through
// the client library.
#include "netware/Connections.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// The progress window of a run; tests script it.
class TFileAttrInteraction {
public:
    enum class Answer { Ignore, Abort };
    virtual ~TFileAttrInteraction() = default;
    // Handles pending events; raises EAbort once "Cancel" was pressed.
    virtual void CheckCancel() = 0;
    virtual void ShowPath(const QString& path) = 0;
    virtual void ShowCounts(int changed, int errors) = 0;
    // A file that failed: "%s\rChoose <Ignore> to continue."
    virtual Answer Error(const QString& text) = 0;

    // The agent's road: a file the agent could not change, answered with
    // Yes (go on), Yes to All (go on without asking) or Abort (stop).
    enum class AgentAnswer { Yes, YesToAll, Stop };
    virtual AgentAnswer AskAgent(const QString& text)
    {
        (void)text;
        return AgentAnswer::Stop;
    }
    // The wait between two polls, with the window kept responsive.
    virtual void Pause(int ms);
};

class TSetFileAttrCtrl {
public:
    // The longest open block the agent takes.
    static constexpr int MaxOpenBlock = 513;

    // Masks empty, no subdirectories, attributes and keep mask 0, no list.
    void Reset();

    // The 42-byte block of the changes (little-endian).
    QByteArray ChangeBlock() const;
    // The agent's open parameters: the block, the folder and the masks as
    // counted strings; empty when they would not fit MaxOpenBlock.
    static QByteArray OpenParameters(const QByteArray& block, const QByteArray& dosPath, const QByteArray& masks);

    // Applies the changes below path (server form) on ref, or to FileList:
    // on the server agent when its option allows and it answers, else
    // through the client library. EAbort from the window ends the run
    // quietly.
    void Execute(::ConnRef ref, const QString& path, TFileAttrInteraction& ui);

    QString Masks;
    QStringList FileList; // full paths; when set, Masks and the folder play no part
    bool IncludeSubdirs = false;
    std::uint32_t Attributes = 0;
    std::uint32_t KeepMask = 0;
    bool SetEntryInfo = false;
    // DOS date-times (date in the high 16 bits); 0 leaves the value.
    std::uint32_t CreationDate = 0, CreationTime = 0, ModifyDate = 0, ModifyTime = 0;
    std::uint32_t ArchiveDate = 0, ArchiveTime = 0, LastAccessDate = 0;
    bool SetOwners = false;
    // -1 leaves the owner as it is.
    std::int32_t CreatorID = -1, ModifierID = -1, ArchiverID = -1;
    int Changed = 0;
    int Errors = 0;

private:
    // False when the agent's process did not open.
    bool RunWithAgent(::ConnRef ref, const QString& path, TFileAttrInteraction& ui);
    void ProcessDirectory(ConnHandle handle, const QString& dir, TFileAttrInteraction& ui);
    void ProcessFile(ConnHandle handle, const QString& path, TFileAttrInteraction& ui);
};

// The id a "by" box gives: -1 when empty; the id chosen with its button;
// else the id of the object its text names, -1 when there is none.
std::int32_t ResolveOwnerBox(::ConnRef ref, const QString& text, std::int32_t chosenId);

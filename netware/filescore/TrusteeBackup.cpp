/*
 * Turns scan nodes into the lines of a tagged text file, and reads such a file back to set masks
 * and trustees on a server. The writer expects WriteHeader first, then nodes and end lines in scan
 * order, then WriteEnd; its lines pass through Line, which remembers the first failure. Load
 * parses the file, checks its shape and keeps a pointer into the parser's tree. RestoreTrustees
 * has a Restorer walk that tree from the top down, building paths from the parent's. A refused
 * question travels up as EAbort and becomes a false result.
 */
#include "netware/filescore/TrusteeBackup.h"

#include "foundation/EAbort.h"
#include "foundation/Exception.h"
#include "netware/DirEntries.h"
#include "netware/filescore/DirectoryOps.h"
#include "netware/NameCache.h"
#include "platform/CodePages.h"

#include <QFile>
#include <QRegularExpression>

namespace cp = platform::codepages;

namespace {

const QString InvalidFormat = QStringLiteral("Invalid file format");

QByteArray blanks(int level)
{
    // A level of zero or below still gives one blank, so the count is never negative.
    return QByteArray(std::max(level, 1), ' ');
}

QByteArray attribute(const char* name, const QString& value)
{
    return QByteArray(" ") + name + "=\"" + EscapeBackupText(value) + '"';
}

QString maskText(std::uint16_t mask)
{
    // Three is a minimum width, not a limit: 0x41 gives "041", while 0xFFFF gives "FFFF".
    return QStringLiteral("%1").arg(mask, 3, 16, QChar(u'0')).toUpper();
}

const char* kindWord(std::uint8_t kind)
{
    switch (kind) {
    case tnkFolder: return "folder";
    case tnkFile: return "file";
    default: return "entry";
    }
}

// The shared tag parser ends a quoted value at any double quote, escaped
// or not: the file's escapes become character references first, so the
// parser hands back every value already unescaped.
QString EscapesAsReferences(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            // The character is written by its decimal code, so an escaped quote becomes &#34; and
            // no longer ends the value. The index moves past it, which keeps the second of two
            // backslashes from starting an escape of its own. A backslash at the very end has
            // nothing to escape and is copied.
            out += QStringLiteral("&#%1;").arg(text[++i].unicode());
        } else if (c == u'&') {
            // A plain ampersand is data in this format. Without this, a name that happens to
            // contain something like "&lt;" would come back from the parser changed.
            out += QStringLiteral("&amp;");
        } else {
            out += c;
        }
    }
    return out;
}

bool IsElement(const THierarchyNode* node)
{
    return node && node->Kind() == TagKind::Element;
}

// A folder or file name below the top folder that stays where it is put.
bool IsPlainName(const QString& name)
{
    static const QRegularExpression bad(QStringLiteral(R"([\\/:]|\.\.)"));
    return !name.isEmpty() && !name.contains(bad);
}

// "VOL:" or "VOL:DIR\SUB": one volume, no way up.
bool IsVolumePath(const QString& path)
{
    // The volume part must not be empty, and no second colon or forward slash may follow. "DATA:"
    // alone passes, "PROJECTS" does not.
    static const QRegularExpression shape(QStringLiteral(R"(^[^\\/:]+:[^:/]*$)"));
    if (!shape.match(path).hasMatch())
        return false;
    const QStringList parts = path.section(u':', 1).split(u'\\', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part.contains(QStringLiteral("..")))
            return false;
    return true;
}

// Goes down through folders and files only. The name of an entry is an object name and not a path
// part, so it is not tested here; other elements are passed over with their contents, just as
// Restorer::Node does.
void CheckNames(const THierarchyNode& node)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const THierarchyNode* child = node.GetChild(i);
        if (!IsElement(child))
            continue;
        if (child->Name() == QLatin1String("folder") || child->Name() == QLatin1String("file")) {
            if (!IsPlainName(child->Attributes().GetValue(QStringLiteral("name"))))
                throw Exception(InvalidFormat);
            CheckNames(*child);
        }
    }
}

// Reads hexadecimal, so "0FB" gives 251. Empty text, other characters and values above 0xFFFF
// raise, which keeps the cast below from cutting off bits.
std::uint16_t ParseMask(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok || text.isEmpty() || value > 0xFFFF)
        throw Exception(QStringLiteral("'$%1' is not a valid integer value").arg(text));
    return std::uint16_t(value);
}

// Carries what stays the same during one restore, while Node passes the changing path down as an
// argument. The callbacks are held by reference and must outlive this object.
class Restorer {
public:
    Restorer(ConnRef ref, ConnHandle handle, const QString& alternate, const TRestoreCallbacks& callbacks)
        : ref_(ref), handle_(handle), alternate_(alternate), callbacks_(callbacks)
    {
    }

    // Handles one node and then its children. For a folder or file, parentPath is the start of its
    // own path; for an entry it is the very item that receives the trustee.
    void Node(const QString& parentPath, const THierarchyNode& node, bool top)
    {
        if (callbacks_.idle)
            callbacks_.idle();
        if (!IsElement(&node))
            return;
        const QString kind = node.Name();
        const QString name = node.Attributes().GetValue(QStringLiteral("name"));
        const QString mask = node.Attributes().GetValue(QStringLiteral("mask"));
        if (kind == QLatin1String("folder") || kind == QLatin1String("file")) {
            // Below "DATA:PROJECTS" the file "PLAN.TXT" becomes "DATA:PROJECTS\PLAN.TXT". The top
            // item has no parent, so its recorded name already is the full path.
            QString path = parentPath.isEmpty() ? name : parentPath + u'\\' + name;
            // Replacing the top path is enough to move the whole tree, because the paths below are
            // built from it.
            if (top && !alternate_.isEmpty())
                path = alternate_;
            // This result is taken to mean a missing entry. The return comes before the child
            // loop, so an OK leaves out everything beneath the entry as well.
            if (GetEffectiveRightsByRef(ref_, path) == -65536) {
                if (!Ask(QStringLiteral("Entry %1 not found").arg(path)))
                    Abort();
                return;
            }
            // This stands outside the try block below: an unreadable mask or a refused call ends
            // the restore with an exception instead of a question. The mask of a file is not even
            // parsed.
            if (kind == QLatin1String("folder"))
                SetInheritedRightsMask(ref_, path, false, ParseMask(mask));
            for (int i = 0; i < node.ChildCount(); ++i)
                Node(path, *node.GetChild(i), false);
        } else if (kind == QLatin1String("entry")) {
            if (callbacks_.progress)
                callbacks_.progress(parentPath);
            try {
                const std::uint16_t rights = ParseMask(mask);
                const std::int32_t id = NameCache().GetObjectID(handle_, name);
                // Checked before SetTrustee, so that a name without a usable id ends in the
                // question below and not in an assignment.
                if (id == -1 || id == 0)
                    throw Exception(QStringLiteral("Invalid identifier\r%1").arg(name));
                SetTrustee(ref_, parentPath, std::uint32_t(id), rights);
            } catch (const EAbort&) {
                // An abort must pass through unchanged; the general handler would turn it into
                // another question.
                throw;
            } catch (const std::exception& e) {
                const QString message = QStringLiteral("Can't add trustee to %1 for %2\r%3")
                                            .arg(parentPath, name, QString::fromUtf8(e.what()));
                if (!Ask(message))
                    Abort();
            }
        }
    }

private:
    // Without a warn callback the answer counts as OK, so problems are skipped and the restore
    // goes on.
    bool Ask(const QString& message) { return !callbacks_.warn || callbacks_.warn(message); }

    ConnRef ref_;
    ConnHandle handle_;
    QString alternate_;
    const TRestoreCallbacks& callbacks_;
};

} // namespace

// Converts to single bytes first, because the rule for 0x80 and up concerns the bytes in the file.
// An e with acute accent, byte E9, is written as a backslash followed by that byte.
QByteArray EscapeBackupText(const QString& text)
{
    const QByteArray ansi = cp::toAnsi(text);
    QByteArray out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        // The cast matters where char is signed: byte E9 would be negative there and fail the
        // comparison.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 0x80)
            out += '\\';
        out += c;
    }
    return out;
}

// Stepping over the backslash before copying means that a doubled one yields a single backslash
// and does not also escape what follows.
QString UnescapeBackupText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// --- writer ---------------------------------------------------------------------

TTrusteeBackupWriter::TTrusteeBackupWriter(QString fileName) : fileName_(std::move(fileName)) {}

// A failure is lasting: later calls return false at once and the first error text stays until
// WriteHeader starts anew. Callers may therefore write many lines and look at the result at the
// end. A line without an open file, before WriteHeader or after Cancel, is a failure too.
bool TTrusteeBackupWriter::Line(const QByteArray& text)
{
    if (failed_)
        return false;
    if (!file_) {
        failed_ = true;
        error_ = QStringLiteral("Cannot write %1").arg(fileName_);
        return false;
    }
    const QByteArray line = text + "\r\n";
    if (file_->write(line) != line.size()) {
        failed_ = true;
        // The error text has to be fetched before Cancel, which destroys the file object.
        error_ = QStringLiteral("Cannot write %1\r%2").arg(fileName_, file_->errorString());
        Cancel();
        return false;
    }
    return true;
}

bool TTrusteeBackupWriter::WriteHeader(const QString& server, const QString& date)
{
    // Drops a backup still under way and clears the old error, so one writer can serve several
    // runs.
    Cancel();
    failed_ = false;
    error_.clear();
    file_ = std::make_unique<QSaveFile>(fileName_);
    if (!file_->open(QIODevice::WriteOnly)) {
        failed_ = true;
        error_ = QStringLiteral("Cannot create file %1\r%2").arg(fileName_, file_->errorString());
        file_.reset();
        return false;
    }
    return Line("<trustees" + attribute("server", server) + attribute("date", date) + '>');
}

// A folder or file element is left open here, and the caller must close it with WriteFolderEnd or
// WriteFileEnd after its contents. A trustee closes itself: level 1, "staff.corp" and rights 0x41
// give one blank and <entry name="staff.corp" mask="041"/>.
bool TTrusteeBackupWriter::WriteNode(const TTrusteeNode& node)
{
    QByteArray line = blanks(node.Level);
    if (node.Kind == tnkFile)
        line += ' ';
    line += '<';
    line += kindWord(node.Kind);
    line += attribute("name", node.Name) + attribute("mask", maskText(node.Rights));
    line += node.Kind == tnkTrustee ? "/>" : ">";
    return Line(line);
}

bool TTrusteeBackupWriter::WriteFolderEnd(int level)
{
    return Line(blanks(level) + "</folder>");
}

bool TTrusteeBackupWriter::WriteFileEnd(int level)
{
    return Line(blanks(level) + "</file>");
}

bool TTrusteeBackupWriter::WriteEnd()
{
    if (!Line("</trustees>"))
        return false;
    // Only this step moves the temporary file to the target name. Until it succeeds, an older
    // backup is still in place.
    if (!file_->commit()) {
        failed_ = true;
        error_ = QStringLiteral("Cannot write %1\r%2").arg(fileName_, file_->errorString());
        file_.reset();
        return false;
    }
    file_.reset();
    return true;
}

void TTrusteeBackupWriter::Cancel()
{
    // Does nothing when no file is open, so it may be called at any time. It does not set failed_.
    if (file_) {
        file_->cancelWriting();
        file_->commit(); // a cancelled save file only removes its temporary file
        file_.reset();
    }
}

// --- reader ---------------------------------------------------------------------

TTrusteeBackupFile::TTrusteeBackupFile() = default;

void TTrusteeBackupFile::Load(const QString& fileName)
{
    // The pointer leads into the parser's tree, which the next Parse replaces, so it is cleared
    // first. If Load raises, Trustees stays null and the texts stay empty.
    trustees_ = nullptr;
    server_.clear();
    date_.clear();
    location_.clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    // Decoding comes before the escapes are replaced, so references carry Unicode values: a
    // backslash and byte 0x80, the euro sign, become &#8364;.
    parser_.Parse(EscapesAsReferences(cp::fromAnsi(f.readAll())));

    const TTagNode* top = nullptr;
    int elements = 0;
    const TTagNode& root = parser_.Root();
    for (int i = 0; i < root.ChildCount(); ++i)
        if (IsElement(root.GetChild(i))) {
            ++elements;
            top = static_cast<const TTagNode*>(root.GetChild(i));
        }
    // The count is tested first, since top is null when no element was found. Text between the
    // tags is not counted.
    if (elements != 1 || top->Name() != QLatin1String("trustees"))
        throw Exception(InvalidFormat);

    const THierarchyNode* folder = nullptr;
    for (int i = 0; i < top->ChildCount() && !folder; ++i)
        if (IsElement(top->GetChild(i)))
            folder = top->GetChild(i);
    if (!folder || (folder->Name() != QLatin1String("folder") && folder->Name() != QLatin1String("file")))
        throw Exception(InvalidFormat);
    const QString location = folder->Attributes().GetValue(QStringLiteral("name"));
    if (!IsVolumePath(location))
        throw Exception(InvalidFormat);
    CheckNames(*folder);

    // The fields are filled only after the checks above have passed.
    trustees_ = top;
    server_ = top->Attributes().GetValue(QStringLiteral("server"));
    date_ = top->Attributes().GetValue(QStringLiteral("date"));
    location_ = location;
}

// --- restore --------------------------------------------------------------------

bool RestoreTrustees(ConnRef ref, const TTrusteeBackupFile& backup, const QString& alternateLocation,
                     const TRestoreCallbacks& callbacks)
{
    const TTagNode* trustees = backup.Trustees();
    if (!trustees)
        return true;
    ConnHandleScope conn(ref);
    if (!conn.isOpen())
        return true;
    Restorer restorer(ref, conn.handle(), alternateLocation, callbacks);
    // Only an abort is turned into a result; other exceptions, such as a refused folder mask, go
    // on to the caller.
    try {
        bool top = true;
        for (int i = 0; i < trustees->ChildCount(); ++i) {
            const THierarchyNode* child = trustees->GetChild(i);
            // Text ahead of the first element does not use up the flag, so the alternate location
            // still reaches that element.
            restorer.Node(QString(), *child, top && IsElement(child));
            if (IsElement(child))
                top = false;
        }
    } catch (const EAbort&) {
        // Masks and trustees set before the abort stay on the server; nothing is rolled back.
        return false;
    }
    return true;
}

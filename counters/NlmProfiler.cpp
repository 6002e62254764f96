/*
 * Keeps the per-module rows of a server's portal page fresh and looks up shares in them by module
 * name. A pass calls Refresh with a connection reference, which sets the URL when the server
 * changes and reads the page when due; GetValueByName then searches the rows, which live in the
 * reader. Both hold lock_, so a lookup waits for a refresh under way.
 */
#include "counters/NlmProfiler.h"

#include "netware/NDSAttributes.h"
#include "netware/ServerOperations.h"

#include <exception>
#include <mutex>

namespace {

std::mutex credentialsLock;
QString portalUser, portalPassword;

} // namespace

void SetPortalCredentials(const QString& user, const QString& password)
{
    std::lock_guard hold(credentialsLock);
    portalUser = user;
    portalPassword = password;
}

void GetPortalCredentials(QString& user, QString& password)
{
    // Both values are copied under one lock, so a user name is not paired with another login's
    // password.
    std::lock_guard hold(credentialsLock);
    user = portalUser;
    password = portalPassword;
}

TNlmProfiler::TNlmProfiler(std::unique_ptr<TNlmPageReader> reader) : reader_(std::move(reader)) {}

TNlmProfiler::~TNlmProfiler() = default;

void TNlmProfiler::SetServer(ConnRef ref)
{
    connRef_ = ref;
    // The URL is built with the current secure_, so SetSecure has to come before this call to have
    // an effect.
    baseUrl_ = ref ? GetPortalURL(GetConnTreeName(ref), GetServerDN(ref), secure_) : QString();
    SetServerName(ref ? GetConnServerName(ref) : QString());
}

void TNlmProfiler::SetServerName(const QString& server)
{
    if (reader_)
        reader_->SetServerName(server);
}

void TNlmProfiler::SetCredentials(const QString& user, const QString& password)
{
    user_ = user;
    password_ = password;
    useGlobalCredentials_ = false;
}

bool TNlmProfiler::Refresh()
{
    TXLocker hold(lock_);
    if (!lastRefresh_ || platform::ticks::hasElapsed(*lastRefresh_, RefreshInterval)) {
        QString user = user_, password = password_;
        if (useGlobalCredentials_)
            GetPortalCredentials(user, password);
        if (reader_ && !user.isEmpty() && !password.isEmpty() && !baseUrl_.isEmpty()) {
            ++reads_;
            try {
                reader_->Read(baseUrl_, user, password, TimeoutSeconds);
            } catch (const std::exception&) {
                // The last good rows stay; the reader keeps the error.
            }
        }
        // Set after failed and skipped reads too, so the next try also waits for the full
        // interval.
        lastRefresh_ = platform::ticks::now();
    }
    return GetCount() > 0;
}

void TNlmProfiler::Refresh(ConnRef ref)
{
    TXLocker hold(lock_);
    // An empty URL is asked for again on each pass. The inner Refresh enters lock_ a second time,
    // so the lock must allow re-entry by its own thread.
    if (ref != connRef_ || baseUrl_.isEmpty())
        SetServer(ref);
    Refresh();
}

int TNlmProfiler::GetCount() const
{
    return reader_ ? reader_->RowCount() : 0;
}

QString TNlmProfiler::GetName(int index) const
{
    return reader_ ? reader_->Cell(index, 0) : QString();
}

int TNlmProfiler::GetValue(int index) const
{
    if (!reader_)
        return -1;
    int column = std::min(2, reader_->ColumnCount() - 1);
    // Dropping the decimal point turns "12.3 %" into 123, tenths of a percent. Nine digits at most
    // always fit an int.
    QString digits;
    for (QChar c : reader_->Cell(index, column))
        if (c.isDigit())
            digits += c;
    bool ok = false;
    int value = digits.left(9).toInt(&ok);
    return ok ? value : 0;
}

int TNlmProfiler::GetValueByName(const QString& name)
{
    TXLocker hold(lock_);
    // The page names modules without their extension.
    const QString wanted = name.section(u'.', 0, 0);
    for (int i = 0; i < GetCount(); ++i)
        if (GetName(i).section(u'.', 0, 0).compare(wanted, Qt::CaseInsensitive) == 0)
            return GetValue(i);
    return -1;
}

// Takes no lock: Refresh holds it during the whole read, so waiting for it here would come too
// late to end that read.
void TNlmProfiler::Abort()
{
    if (reader_)
        reader_->Abort();
}

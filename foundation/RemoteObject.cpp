/*
 * Ties a proxy's lifetime to that of its server object. Construction registers with the client,
 * Open and Recreate both end in CreateRemote, which stores the new handle, and destruction leaves
 * the client's list before it releases the handle. A method call copies the handle when it is
 * made, so a request built before a re-creation keeps the old one. The lock guards the kept
 * arguments and the two handlers, while the handle, its connection id and the flags are atomics.
 */
#include "foundation/RemoteObject.h"

#include "foundation/Exception.h"
#include "foundation/Packet.h"
#include "foundation/RemoteClient.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

IRemoteObject::~IRemoteObject() = default;

// weakClient_ is built from the member because the parameter has been moved from by then, so
// client_ must stay declared before weakClient_.
TCustomRemoteObj::TCustomRemoteObj(std::shared_ptr<IRemoteClient> client, qint32 classId)
    : client_(std::move(client)), weakClient_(client_), classId_(classId)
{
    Register(client_);
}

TCustomRemoteObj::TCustomRemoteObj(HeldByClient, const std::shared_ptr<IRemoteClient>& client, qint32 classId)
    : weakClient_(client), classId_(classId)
{
    Register(client);
}

void TCustomRemoteObj::Register(const std::shared_ptr<IRemoteClient>& client)
{
    if (!client)
        return;
    client->RegisterObject(this);
    registered_ = true;
}

TCustomRemoteObj::~TCustomRemoteObj()
{
    Unregister();
    // The exchange takes the handle out, so it is released once at most. An exception must not
    // leave a destructor, as that would end the program.
    const qint32 handle = handle_.exchange(0);
    if (handle == 0)
        return;
    try {
        if (const auto client = Client())
            client->ReleaseObjectOf(handle, connectionId_);
    } catch (...) {
        // the server drops it with the connection anyway
    }
}

std::shared_ptr<IRemoteClient> TCustomRemoteObj::Client() const { return client_ ? client_ : weakClient_.lock(); }

QString TCustomRemoteObj::ClassName() const
{
    // typeid gives the dynamic type, so a derived proxy reports its own name. The demangled text
    // comes from malloc and is freed with free. For "foundation::TFoo" the last "::" is at 10, and
    // mid(12) leaves "TFoo".
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const int colons = name.lastIndexOf(QLatin1String("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

void TCustomRemoteObj::Unregister()
{
    if (!registered_.exchange(false))
        return;
    if (const auto client = Client())
        client->UnregisterObject(this);
}

IPacket TCustomRemoteObj::KeptArgs() const
{
    std::lock_guard guard(lock_);
    return args_;
}

void TCustomRemoteObj::KeepArgs(const TPacket* args)
{
    std::lock_guard guard(lock_);
    // Written up to its end: requests send the bytes before the position.
    args_ = nullptr;
    // A new packet is made instead of rewriting the old one, so a creation still using what
    // KeptArgs returned is not disturbed. Null or unwritten arguments leave args_ null.
    if (args && args->GetPosition() > 0) {
        args_ = NewPacket(0);
        args_->WriteBuffer(args->Memory(), qint32(args->GetPosition()));
    }
}

void TCustomRemoteObj::OpenAtConnect(const TPacket* args)
{
    KeepArgs(args);
    // Set after the arguments are kept, so a Recreate that sees the flag also finds them.
    opened_ = true;
}

void TCustomRemoteObj::Open(const TPacket* args)
{
    OpenAtConnect(args);
    const auto client = Client();
    if (!client)
        return;
    // A client that reconnects by itself makes the object at its next
    // connect; one that does not must have it now.
    if (client->GetAutoReconnect() && !client->Connected())
        return;
    // Opened again: the object of the old arguments goes.
    if (const qint32 old = handle_.exchange(0); old != 0)
        client->ReleaseObjectOf(old, connectionId_);
    // The shared pointer returned by KeptArgs lives until the call ends, which keeps the raw
    // pointer valid even if the arguments are replaced meanwhile.
    CreateRemote(KeptArgs().get());
}

void TCustomRemoteObj::CreateRemote(const TPacket* args)
{
    const auto client = Client();
    qint32 handle = 0;
    // Read before the creation, so a reconnect during the call cannot give the handle the id of a
    // later connection than its own.
    const quint64 connection = client ? client->ConnectionId() : 0;
    const qint32 result = client ? client->CreateObject(classId_, args, handle) : ResultCodes::Failed;
    if (result != ResultCodes::Ok || handle == 0) {
        handle_ = 0;
        throw Exception(QStringLiteral("Can't create remote object %1 (%2).")
                            .arg(ClassName(), QString::number(quint32(classId_), 16).toUpper()));
    }
    connectionId_ = connection;
    handle_ = handle;
    if (const Handler handler = GetOnCreated())
        handler(*this);
}

void TCustomRemoteObj::Detach()
{
    // Nothing is released here, because the server object went with its connection. The handler is
    // a copy and runs outside the lock, so it may set handlers itself.
    handle_ = 0;
    if (const Handler handler = GetOnDetached())
        handler(*this);
}

void TCustomRemoteObj::Recreate()
{
    if (opened_)
        CreateRemote(KeptArgs().get());
}

IRemoteRequestPtr TCustomRemoteObj::NewMethodCall(qint32 method, qint32 replySize)
{
    // CheckConnection may reconnect and so replace the server object; the handle is therefore
    // loaded only afterwards. Without a client the request is still made, and its Execute fails.
    const auto client = Client();
    if (client)
        client->CheckConnection();
    return std::make_shared<TRemoteRequest>(client, TRemoteRequest::Target::Object, handle_.load(), method,
                                            replySize == 0 ? DefaultReplySize : replySize);
}

IAsyncRemoteRequestPtr TCustomRemoteObj::NewAsyncMethodCall(qint32 method, qint32 replySize)
{
    const auto client = Client();
    if (client)
        client->CheckConnection();
    return std::make_shared<TAsyncRemoteRequest>(client, TRemoteRequest::Target::Object, handle_.load(), method,
                                                 replySize == 0 ? DefaultReplySize : replySize);
}

IRemoteObject::Handler TCustomRemoteObj::GetOnCreated() const
{
    std::lock_guard guard(lock_);
    return onCreated_;
}

IRemoteObject& TCustomRemoteObj::SetOnCreated(Handler handler)
{
    std::lock_guard guard(lock_);
    onCreated_ = std::move(handler);
    return *this;
}

IRemoteObject::Handler TCustomRemoteObj::GetOnDetached() const
{
    std::lock_guard guard(lock_);
    return onDetached_;
}

IRemoteObject& TCustomRemoteObj::SetOnDetached(Handler handler)
{
    std::lock_guard guard(lock_);
    onDetached_ = std::move(handler);
    return *this;
}

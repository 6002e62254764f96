#include "console/app/KLGlobals.h"

#include "foundation/JobServer.h"

#include <QObject>

namespace {

std::unique_ptr<TGlobals>& Holder()
{
    static std::unique_ptr<TGlobals> globals;
    return globals;
}

} // namespace

platform::RegistryKey TMainRegistryStorage::Section(const QString& section) const
{
    return platform::RegistryKey::create(Root, section.isEmpty() ? KeyName() : KeyName() + QLatin1Char('\\') + section);
}

TGlobals& TGlobals::Instance()
{
    if (!Holder())
        Holder().reset(new TGlobals());
    return *Holder();
}

bool TGlobals::Exists() { return bool(Holder()); }

void TGlobals::Free() { Holder().reset(); }

TGlobals::TGlobals() : backServer_(TJobSrv::Create(QStringLiteral("BackServer")))
{
    backServer_->SetMaxWorkThreads(1);
    backServer_->SetEnabled(true);
}

TGlobals::~TGlobals() = default;

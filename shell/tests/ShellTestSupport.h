#pragma once
// Stand-ins of the console's shell tests: a page that records the page
// operations the shell calls, a connection with a settable server, a main
// window that records what reaches it, and the shell events caught.
#include "shell/BasePage.h"
#include "shell/KLConnection.h"
#include "shell/KLShell.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace shelltest {

class TFakeConnection : public IKLConnection {
public:
    TFakeConnection(int ref, QString name) : ref_(ref), name_(std::move(name)) {}
    void SetConnRef(int connRef) override { ref_ = connRef; }
    void Bind(int ref, const QString& name)
    {
        ref_ = ref;
        name_ = name;
    }
    bool IsAtLeast42() const override { return true; }
    bool HasConsoleRights() const override { return console; }
    bool HasServerMgmtRights() const override { return management; }
    QString GetServerName() const override { return name_; }
    int GetConnRef() const override { return ref_; }
    int GetConnNumber() const override { return 7; }
    bool GetFlag() const override { return false; }

    bool console = true;
    bool management = true;

private:
    int ref_;
    QString name_;
};

// A page that only records: the abstract operations are what every page
// must give; the others are left to the base.
class TRecordingPage : public TBasePage {
public:
    using TBasePage::TBasePage;
    void ReloadData() override { calls << "ReloadData"; }
    void Refresh(bool periodic) override { calls << (periodic ? "Refresh periodic" : "Refresh"); }
    bool CanPrint() override { return true; }
    void Print(QObject*) override { calls << "Print"; }
    void ApplyStyles() override { calls << "ApplyStyles"; }
    void Stop() override
    {
        calls << "Stop";
        if (log)
            *log << (IsMainThread() ? "Stop" : "Stop off the main thread");
        TBasePage::Stop();
    }
    void OptionsChanged() override
    {
        calls << "OptionsChanged";
        if (log)
            *log << objectName();
    }

    QStringList calls;
    QStringList* log = nullptr;
};

struct TShellEventRecord {
    int code;
    QVariant data;
};

class TFakeMainWindow : public IKLShellExt {
public:
    void CheckServer(bool) override { calls << "CheckServer"; }
    void RefreshServer() override { calls << "RefreshServer"; }
    bool IsLinuxServer() const override { return false; }
    bool GetLogonTexts(QString& userName, QString& password) const override
    {
        userName.clear();
        password.clear();
        return false;
    }
    std::shared_ptr<IKlMonitor> GetMonitor() const override { return nullptr; }

    // The handler the main window installs on the shell.
    TShellEvent Handler()
    {
        return [this](std::uint8_t code, QVariant& data) { events.append({code, data}); };
    }

    QStringList calls;
    QList<TShellEventRecord> events;
};

} // namespace shelltest

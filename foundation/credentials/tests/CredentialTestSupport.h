/*
 * Gives each test a fresh temporary settings folder and captures what the code under test logs.
 * SetUp points the environment at the folder, reopens the registry and installs a sink that
 * appends to a list. TearDown puts the earlier sink back. The list has a mutex because messages
 * may come from threads the test starts.
 */
#pragma once
// A private settings folder per test (KALMORA_HOME) and a recorder of the
// message log.
#include "foundation/MessageLog.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <mutex>
#include <ostream>

// GoogleTest finds this overload by the argument's type, so failed comparisons print readable
// text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace credtest {

struct LoggedMessage {
    TMessageLevel level;
    QString source;
    QString text;
};

class CredentialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        savedHome_ = qgetenv("KALMORA_HOME");
        qputenv("KALMORA_HOME", QFile::encodeName(home_.path()));
        platform::Registry::reopen();
        previousSink_ = SetMessageSink([this](TMessageLevel level, const QString& source, const QString& text) {
            std::lock_guard guard(mutex_);
            messages_.append({level, source, text});
        });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it must be gone before the members are destroyed.
        SetMessageSink(previousSink_);
        platform::Registry::reopen();
        qputenv("KALMORA_HOME", savedHome_);
    }

    QString Home() const { return home_.path(); }
    QList<LoggedMessage> Messages()
    {
        std::lock_guard guard(mutex_);
        return messages_;
    }
    // Every logged text in one, for "no password reaches a log".
    QString AllLogged()
    {
        QString all;
        // Messages() locks and returns a copy; holding the mutex here too would deadlock.
        for (const LoggedMessage& m : Messages())
            all += m.source + QLatin1Char(':') + m.text + QLatin1Char('\n');
        return all;
    }
    void ForgetMessages()
    {
        std::lock_guard guard(mutex_);
        messages_.clear();
    }

private:
    QTemporaryDir home_;
    QByteArray savedHome_;
    MessageSink previousSink_;
    std::mutex mutex_;
    QList<LoggedMessage> messages_;
};

} // namespace credtest

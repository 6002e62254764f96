#pragma once
// The pages the console can make: each page unit registers one descriptor
// (by an explicit call of the program body, into its console context), and
// the view plug-in creates pages through them by number.
#include "foundation/KeyedRegistry.h"

#include <QKeySequence>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class IKLConnection;
class IKLShell;
class QWidget;
class TBasePage;

// The kinds of server a page serves.
enum class ServerKind : std::uint8_t { NetWare = 1, Linux = 2 };
using ServerKinds = std::uint8_t; // ServerKind bits

inline constexpr ServerKinds kAnyServer =
    ServerKinds(ServerKind::NetWare) | ServerKinds(ServerKind::Linux);

// Makes the page as a child of owner; the page takes connection and shell
// in its constructor.
using TPageFactory = std::function<TBasePage*(QWidget* owner, std::shared_ptr<IKLConnection> connection,
                                              std::shared_ptr<IKLShell> shell)>;

// How the main window offers a page: a navigator group (captioned with the
// page's caption, tagged with its number) and an action of "&Go".
struct TPageNavigation {
    // Groups and actions go in ascending position; the navigator keeps its
    // stored state by group index, so positions stay put.
    int position = 0;
    QString groupName;
    QString actionName;
    QString actionCaption;
    QKeySequence shortcut;
    bool expandable = true;
    bool visibleAtStart = true;
    // Greyed while the connection has no console rights.
    bool needsConsoleRights = false;
};

struct TPageDescriptor {
    std::uint8_t pageNo = 0;
    QString caption;
    ServerKinds serverKinds = 0;
    TPageFactory factory;
    // A page without a group name is made by number only.
    TPageNavigation navigation;

    bool Serves(ServerKind kind) const { return (serverKinds & ServerKinds(kind)) != 0; }
};

// The descriptors of one console run (its context holds them), main thread.
class TPageDescriptors {
public:
    TPageDescriptors();

    // False, and nothing registered, for page number 0 or a missing factory;
    // throws EDuplicateRegistration for a number registered before.
    bool Register(TPageDescriptor descriptor);
    // Null when no page has that number.
    const TPageDescriptor* Find(int pageNo) const;
    // In ascending page number.
    QList<TPageDescriptor> All() const;
    // The pages with a navigator group, in ascending position.
    QList<TPageDescriptor> InNavigator() const;

private:
    TKeyedRegistry<int, TPageDescriptor> descriptors_;
};

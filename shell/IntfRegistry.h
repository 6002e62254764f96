#pragma once
// Interfaces found by name: a factory is registered under a name, and a
// lookup runs it. Names ignore letter case; the first registration of a
// name stays. A program run makes its own table of what its units register
// (the console's context, klmon's program body) and hands it down; a
// plug-in manager fills a table of its own. Main thread.
#include "shell/Interface.h"
#include "foundation/ObjIndex.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TIntfPluginMgr;
class TIntfRegList;

// Sets intf to what it serves under name (the name as registered), or null.
using TIntfFactory = std::function<void(TIntfRegList& registry, const QString& name,
                                        std::shared_ptr<IInterface>& intf)>;

struct TIntfReg {
    QString name;
    TIntfFactory factory; // may be empty
};

class TIntfRegList : public TStrObjIndex<TIntfReg> {
public:
    TIntfRegList();

    bool FindName(const QString& name, int& index) const { return Find(name, index); }
    // False, and the first factory kept, when the name is registered.
    bool RegisterFactory(const QString& name, TIntfFactory factory);
    void Unregister(const QString& name);
    // Runs the name's factory anew on every call; null for an unknown name
    // or an entry without factory.
    std::shared_ptr<IInterface> GetIntf(const QString& name);
    // As above, asked for one interface of what the factory made.
    template <class I>
    std::shared_ptr<I> GetIntfAs(const QString& name)
    {
        return std::dynamic_pointer_cast<I>(GetIntf(name));
    }
    // Every name, in index order.
    void GetNames(QStringList& list) const;

    // The plug-in manager whose registry this is, or null.
    TIntfPluginMgr* Manager() const { return manager_; }
    void SetManager(TIntfPluginMgr* manager) { manager_ = manager; }

private:
    TIntfPluginMgr* manager_ = nullptr;
};

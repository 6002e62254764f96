#pragma once
// What the updatable tree's worker reads: plain rows of one node's children
// from a source that holds its own copy of the settings, made on the main
// thread for one run and used only by the worker after that.
#include "netware/Connections.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>

// One child as the source gives it. Rows with the same kind and key are the
// same node: a merge keeps the node (and what is expanded below it) and
// takes the new text and data.
struct TTreeRow {
    TTreeRow(QString text_ = {}, int kind_ = 0, QString key_ = {}, QVariant data_ = {})
        : text(std::move(text_)), kind(kind_), key(std::move(key_)), data(std::move(data_))
    {
    }

    QString text;
    int kind = 0;
    QString key; // empty: the text
    QVariant data;

    QString Key() const { return key.isEmpty() ? text : key; }
};

// The children of one node, and what the source learnt besides (a count,
// a list), handed to the model with them.
struct TTreeChildren {
    QList<TTreeRow> rows;
    QVariant extra;
};

class ITreeSource {
public:
    virtual ~ITreeSource() = default;
    // Worker thread: the children of the node whose texts from the top are
    // path (empty: the top level); level is path.size(). The scan stops
    // early when the break flag is set.
    virtual TTreeChildren Children(ConnHandle handle, const QStringList& path, const std::atomic<bool>* breakFlag) = 0;
};

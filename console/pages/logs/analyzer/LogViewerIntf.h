#pragma once
// What the log viewer page drives of the control that shows an analyser's
// results: the grid log viewer and the abend viewer implement it. Called on
// the main thread.
#include <QString>

#include <functional>
#include <memory>

class QObject;
class TCommonLogAnalyzer;

class ILogViewer {
public:
    // Supplies the export's title.
    using TitleEvent = std::function<void(QObject* sender, QString& title)>;
    enum Capability { CanPrint = 1, CanExport = 2 };

    virtual ~ILogViewer() = default;

    // None before SetAnalyzer.
    virtual TCommonLogAnalyzer* GetAnalyzer() const = 0;
    // The viewer owns the analyser from now on.
    virtual void SetAnalyzer(std::unique_ptr<TCommonLogAnalyzer> analyzer) = 0;
    virtual void Print() = 0;
    virtual void Export(QObject* sender, bool byMail) = 0;
    // An analysis is about to run / has ended.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Capability bits.
    virtual int GetCapabilities() const = 0;
    virtual TitleEvent GetOnGetTitle() const = 0;
    virtual void SetOnGetTitle(TitleEvent event) = 0;
    virtual void Clear() = 0;
};

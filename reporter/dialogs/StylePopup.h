#pragma once
// TStylePopup ("Style"): picks a chart style file of the Styles folders for
// a chart viewer with a live preview, saves the viewer's look as a new
// style and deletes styles. A style that cannot be deleted (a shipped
// one, or a file the system refuses) is reported, and the list refilled.
#include "trendcommon/ui/TrendChartStyle.h"

#include <QDialog>

#include <functional>

class IStyleEditor;
class QCheckBox;
class QListWidget;
class QToolButton;
class TChartViewer;

class TStylePopup : public QDialog {
    Q_OBJECT
public:
    explicit TStylePopup(QWidget* parent = nullptr);
    ~TStylePopup() override;

    // Binds the viewer, shows the dialog modally, applies the chosen style
    // on OK and unbinds; true on OK.
    bool Execute(IStyleEditor* viewer);
    void Bind(IStyleEditor* viewer);
    IStyleEditor* Viewer() const { return viewer_; }
    // Empty when none is selected.
    QString GetSelectedName() const;
    // The first style of that name (ignoring case), previewed; nothing when
    // there is none.
    void SelectByName(const QString& name);
    // What OK does: the selected style onto the bound viewer.
    void ApplySelected();
    // What "Save as new style" does after its file dialog.
    void SaveAsStyle(const QString& fileName);
    // What delete does after its question.
    void DeleteSelected();

    // The save dialog's choice; tests answer it. Empty: cancelled.
    std::function<QString(const QString& folder)> AskSaveFile;

    QListWidget* StyleList() const { return list_; }
    QToolButton* SaveButton() const { return save_; }
    QToolButton* DeleteButton() const { return delete_; }
    QCheckBox* IncludeSeries() const { return includeSeries_; }
    TChartViewer* Preview() const { return preview_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList();
    // The working style from the named style's file; false (told) when it
    // cannot be read.
    bool LoadStyle(const QString& name);
    void ShowPreview();
    void UpdateButtons();
    void AskAndSave();
    void AskAndDelete();

    IStyleEditor* viewer_ = nullptr;
    TTrendChartStyle style_;
    TChartViewer* preview_ = nullptr;
    QListWidget* list_ = nullptr;
    QToolButton* save_ = nullptr;
    QToolButton* delete_ = nullptr;
    QCheckBox* includeSeries_ = nullptr;
};

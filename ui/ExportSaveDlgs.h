#pragma once
// The save dialogs of the exports: Qt's file dialog with a strip of the
// program's own controls below it ("Preview in browser", "Selected only",
// "HTML with images" and the "Options" button that opens the column
// chooser). The chosen file type sets the export format, and the file
// name's extension follows the type while the dialog is open. The check
// boxes remember their last confirmed state under the dialog's OptionsKey.
#include "ui/CustomExport.h"

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;
class TColumnsProperty;

// The Boolean value (an integer 0 or 1) under key (below
// HKEY_CURRENT_USER); False when key is empty, the value does not exist or
// cannot be read.
bool ReadDialogOption(const QString& key, const QString& name);
// Writes it, creating the key; nothing with an empty key; failures are
// ignored.
void WriteDialogOption(const QString& key, const QString& name, bool value);

// By the extension, ignoring case: ".csv" 0, ".htm"/".html" 1, ".xml" 2,
// ".xls" 3; any other or none gives defaultFormat.
int FormatFromFileExt(const QString& fileName, int defaultFormat);
// A name without extension gets ".csv", ".html", ".xml" or ".xls" by the
// format (0..3); a name with one is returned unchanged.
QString ApplyFormatExt(const QString& fileName, int format);
// The file types of the export dialogs, in Qt's filter form.
QStringList ExportFileFilters();
// The first extension of the 1-based file type ("csv", "htm", "xml");
// empty outside the list.
QString FilterExt(int filterIndex, const QStringList& filters);

class TCustSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TCustSaveDialog(QWidget* parent = nullptr);

    // 1-based file type; setting it sets the default extension.
    int FilterIndex() const;
    void SetFilterIndex(int index);
    // The chosen file (after exec).
    QString FileName() const;
    // The strip below the standard controls.
    QWidget* MainPanel() const { return mainPanel_; }

    // The key under HKEY_CURRENT_USER that keeps the strip's check boxes;
    // empty (the default) keeps nothing.
    QString OptionsKey;

protected:
    void OnFilterSelected(const QString& filter);

private:
    QWidget* mainPanel_;
};

class TSaveDlgTable : public TCustSaveDialog {
    Q_OBJECT
public:
    explicit TSaveDlgTable(QWidget* parent = nullptr);

    bool ShowOptions = false;
    bool ShowSelectedOnly = false;

    // Runs the dialog modally, the Options button choosing among the
    // columns; on OK stores "cbPreview" and "cbRowsSelectedOnly".
    bool Execute(TColumnsProperty* columns);
    bool GetPreview() const;
    bool GetSelectedOnly() const;

    QCheckBox* PreviewBox() const { return preview_; }
    QCheckBox* SelectedOnlyBox() const { return selectedOnly_; }
    QPushButton* OptionsButton() const { return options_; }
    // Prepares the strip as Execute does, without running the dialog.
    void PrepareStrip(TColumnsProperty* columns);
    // What the Options button does: the column chooser over Columns.
    void ShowOptionsForm();

private:
    QCheckBox* preview_;
    QCheckBox* selectedOnly_;
    QPushButton* options_;
    TColumnsProperty* columns_ = nullptr;
};

class TSaveDlgTree : public TCustSaveDialog {
    Q_OBJECT
public:
    explicit TSaveDlgTree(QWidget* parent = nullptr);

    bool ShowImages = false;

    // On OK stores "cbPreview" and "cbImageExport".
    bool Execute();
    bool GetPreview() const;
    bool GetImages() const;
    void PrepareStrip();

    QCheckBox* PreviewBox() const { return preview_; }
    QCheckBox* ImagesBox() const { return images_; }

private:
    QCheckBox* preview_;
    QCheckBox* images_;
};

// With a preset fileName no dialog is shown: the name gets the format's
// extension when it has none. Otherwise the dialog asks; the chosen type
// gives the format, then the name's extension decides it. preview and
// selectedOnly start False. True when a file name is known afterwards.
// optionsKey: the dialog's OptionsKey.
bool AskTableExportFile(QString& fileName, TExportDataFormat& format, bool& preview, bool& selectedOnly,
                        bool showOptions, bool allowSelectedOnly, TColumnsProperty* columns,
                        QWidget* parent = nullptr, const QString& optionsKey = QString());
bool AskTreeExportFile(QString& fileName, TExportDataFormat& format, bool& preview, QWidget* parent = nullptr,
                       const QString& optionsKey = QString());
bool AskTrusteeListExportFile(QString& fileName, TExportDataFormat& format, bool& preview, bool& images,
                              bool showImages, QWidget* parent = nullptr, const QString& optionsKey = QString());

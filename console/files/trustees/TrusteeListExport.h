#pragma once
// The trustee list as CSV, an HTML page or an XML document. The HTML page
// may come with a folder "img\" of GIF pictures that show the rights as
// the list shows them.
#include "ui/CustomExport.h"

#include <QImage>
#include <QPointer>
#include <functional>

class TNWTrusteeList;

// Writes the image as a GIF without transparency (256 colours at most).
void SaveGif(const QImage& image, const QString& fileName);

class TCustomExportTrusteeList : public TCustomExport {
    Q_OBJECT
public:
    using TTableHTMLCellTextEvent = std::function<void(int row, int col, QString& cellText)>;

    explicit TCustomExportTrusteeList(QObject* owner = nullptr);

    bool HTMLColumnCaptions = false;
    TTableHTMLCellTextEvent OnHTMLCellText;
    TTableHTMLCellTextEvent OnXMLCellText;
    TTableHTMLCellTextEvent OnCSVCellText;

    bool Execute(QIODevice* stream = nullptr) override;
    // The answers of the last file dialog.
    bool PreviewChosen() const { return preview_; }
    bool ImagesChosen() const { return images_; }
    // Set before Execute to write the pictures without asking (tests).
    bool WithImages = false;

    virtual void SaveImages(const QString& folder) = 0;
    virtual bool IsFileImage(int index) const { return index == 15; }
    virtual bool IsFolderImage(int index) const { return index == 14; }

    // The rights letters: "RWCEMFAS" with a blank for each right absent
    // (the eighth always blank for a folder or file).
    static QString RightsLetters(std::uint16_t rights, bool mask);

protected:
    // One "%s|%s|%d|%d|%s" text per row.
    virtual QStringList CollectRows() = 0;
    void GetRows(TExportRows& rows) override;
    void FillData(const TExportRows& rows) override;
    void ExportCSV(QStringList& lines) override;
    void ExportHTML(QStringList& lines) override;
    void ExportXML(QStringList& lines) override;
    std::unique_ptr<TTagNode> GetHTMLContent(std::unique_ptr<TTagNode> content) override;
    bool SelectFile(QString& fileName, TExportDataFormat& format) override;

private:
    void Walk(const std::function<void(THierarchyNode& node, int level, int index, int parentIndex)>& visit);
    bool IsItem(const THierarchyNode& node) const;

    int rows_ = 0;
    bool preview_ = false;
    bool images_ = false;
};

class TExportTrusteeList : public TCustomExportTrusteeList {
    Q_OBJECT
public:
    explicit TExportTrusteeList(QObject* owner = nullptr);
    QPointer<TNWTrusteeList> TrusteeList;

    void SaveImages(const QString& folder) override;
    // The 32 "r%d%d.gif" pictures cut from the button picture.
    void SaveRightsImages(const QString& folder);
    // The 157 x 81 picture of the rights buttons in their four looks.
    static QImage ButtonsPicture();

protected:
    QStringList CollectRows() override;

private:
    QImage buttons_;
};

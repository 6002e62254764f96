#pragma once
// A text with an alignment and a font: the report's title and each page's
// text. A new one is empty, left-aligned, in "Tahoma" 8 points of the
// window text colour without style, so that files never depend on the
// desktop's fonts.
#include "trendcommon/StreamRecords.h"

#include <QString>

#include <functional>

class QIODevice;

enum TPgvTextAlignment : quint8 { taLeft = 0, taRight = 1, taCenter = 2 };

class TPgvReportText {
public:
    TPgvReportText();

    QString Text;
    quint8 Alignment = taLeft;
    TStreamFont Font;
    // Set by the owner; fired by SetFont and Assign.
    std::function<void()> OnChange;

    static TStreamFont DefaultFont();

    void ReadFromStream(QIODevice& stream);
    void WriteToStream(QIODevice& stream) const;
    // Copies text, alignment and font (not the callback); nothing for null.
    void Assign(const TPgvReportText* other);
    void SetFont(const TStreamFont& font);

    bool operator==(const TPgvReportText& other) const
    {
        return Text == other.Text && Alignment == other.Alignment && Font == other.Font;
    }

private:
    void Changed() const;
};

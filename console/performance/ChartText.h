#pragma once
// Measuring and drawing the line chart's texts on a painter. A routine
// given a font uses it for the call only and restores the painter's font
// afterwards; without a font the painter's own is used. Without a painter
// every routine measures 0 and draws nothing.
#include <QRect>
#include <QString>
#include <QStringList>

class QFont;
class QPainter;

enum TTextAlign { taLeft = 0, taRight = 1, taCenter = 2 };
enum TTextEllipsis { teNone = 0, tePath = 1, teEnd = 2, teWord = 3 };
enum TTextLayout { tlTop = 0, tlCenter = 1, tlBottom = 2 };

int BitmapTextWidth(QPainter* painter, const QString& text, const QFont* font = nullptr);
int BitmapTextHeight(QPainter* painter, const QString& text, const QFont* font = nullptr);
// The widest of the parts between single spaces (two spaces in a row make
// an empty part).
int BitmapWidestWord(QPainter* painter, const QString& text, const QFont* font = nullptr);
int MeasureText(QPainter* painter, const QString& text, const QFont* font, bool words);
int MaxTextWidth(QPainter* painter, const QStringList* list, const QFont* font = nullptr);
// The text as it fits the width with the ellipsis kind (what is drawn of
// a single line).
QString ElideText(QPainter* painter, const QString& text, int width, int ellipsis);
void DrawTextAligned(QPainter* painter, const QRect& rect, const QString& text, const QFont* font, int alignment,
                     int ellipsis, int layout, bool wordWrap);
// Vertical text: with turn set it reads from bottom to top, else from top
// to bottom. Alignment runs along the text, layout across it.
void DrawTextTurned(QPainter* painter, const QRect& rect, const QString& text, bool turn, const QFont* font,
                    int alignment, int ellipsis, int layout, bool wordWrap);

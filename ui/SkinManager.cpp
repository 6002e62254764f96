/*
 * Keeps the skin name and its flags in globals and pushes the matching look onto the QApplication:
 * style object, palette and style sheet. SetSkinKind picks the colour scheme and then hands over
 * to ApplySkin, which derives everything else from CurrentSkinName. TSkinStyle later asks
 * ShouldSkinForm, window by window, whether to follow the skin.
 */
#include "ui/SkinManager.h"

#include "ui/OfficeColorScheme.h"
#include "ui/SkinStyle.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

QString CurrentSkinName = QStringLiteral("Office2007Black");
QString VisualStyleName;
bool IsAeroTheme = false;
bool SkinFormsEnabled = true;
bool TransparentBackgrounds = true;
TColor SkinWindowColor = clBtnFace;
std::function<void()> OnVisualThemeChanged;

namespace {
// A weak pointer, because QApplication deletes the style when another one replaces it. It then
// reads null, and the next ApplySkin installs a new style.
QPointer<TSkinStyle> g_skinStyle;
} // namespace

TSkinStyle* TCommonSkinManager::SkinStyle() { return g_skinStyle; }

void InitVisualTheme()
{
    VisualStyleName.clear();
    IsAeroTheme = false;
    SkinFormsEnabled = !IsAeroTheme;
    TransparentBackgrounds = true;
    if (OnVisualThemeChanged)
        OnVisualThemeChanged();
}

QString TCommonSkinManager::SkinNameOfKind(int kind)
{
    switch (kind) {
    case skBlue: return QStringLiteral("Office2007Blue");
    case skSilver: return QStringLiteral("Office2007Silver");
    case skBlack: return QStringLiteral("Office2007Black");
    default: return QString();
    }
}

int TCommonSkinManager::SchemeOfSkin(const QString& name)
{
    for (int kind = skBlue; kind <= skBlack; ++kind)
        if (name.compare(SkinNameOfKind(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return -1;
}

void TCommonSkinManager::SetSkinKind(int kind, const QString& name)
{
    // The scheme must be set first: ApplySkin reads OfficeColorScheme() for the style sheet and
    // for the palette of an unknown skin.
    SetOfficeColorScheme(kind == skNamed ? SchemeOfSkin(name) : kind);
    ApplySkin(kind, name);
}

void TCommonSkinManager::ApplySkin(int kind, const QString& name)
{
    if (kind >= skBlue && kind <= skBlack)
        CurrentSkinName = SkinNameOfKind(kind);
    else if (kind == skNamed)
        CurrentSkinName = name;
    TransparentBackgrounds = true;

    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    if (!g_skinStyle) {
        // The application owns the style (inside the style-sheet style that
        // wraps it once a style sheet is set).
        g_skinStyle = new TSkinStyle;
        QApplication::setStyle(g_skinStyle);
    }

    // Looked up from the name, not from kind, so kind 4 with "office2007silver" also gives scheme
    // 1 and the silver palette.
    const int scheme = SchemeOfSkin(CurrentSkinName);
    QPalette palette = OfficeSchemePalette(scheme >= 0 ? scheme : OfficeColorScheme());
    if (scheme >= 0) {
        SkinWindowColor = QColorToColor(palette.color(QPalette::Window));
    } else {
        // No painter for the skin: forms keep the button face.
        palette.setColor(QPalette::Window, palette.color(QPalette::Button));
        SkinWindowColor = clBtnFace;
    }
    QApplication::setPalette(palette);
    app->setStyleSheet(OfficeSchemeStyleSheet(OfficeColorScheme()));
}

bool TCommonSkinManager::ShouldSkinForm(const QWidget* window)
{
    if (!SkinFormsEnabled || !window || !window->isWindow())
        return false;
    if (window->windowType() == Qt::SplashScreen)
        return false;
    // The case matters: "MainSplashForm" stays unskinned, "splashForm" does not.
    return !window->objectName().contains(QLatin1String("Splash"), Qt::CaseSensitive);
}

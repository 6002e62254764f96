#pragma once
// The gallery's main window: one of each control of the interface
// library, arranged like a small form of the suite.
#include <QImage>
#include <QList>
#include <QMainWindow>

class QMenu;
class TExLabel;
class TPopupMenuEx;
class TTovikComboBox;

class GalleryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GalleryWindow(QWidget* parent = nullptr);

    // Puts the controls into the states the pictures show: a hot menu-bar
    // item, a marked path label, completed text, the hover list open.
    void ShowStates();
    // The window and its menus composed into one picture.
    QImage Snapshot();

private:
    void BuildMenus();
    void BuildToolBars();
    QWidget* BuildLinks();
    QWidget* BuildForm();
    QWidget* BuildPages();

    QMenu* fileMenu_ = nullptr;
    TPopupMenuEx* sideBarMenu_ = nullptr;
    TExLabel* pathLabel_ = nullptr;
    TExLabel* nameLabel_ = nullptr;
    TTovikComboBox* hoverCombo_ = nullptr;
    TTovikComboBox* completingCombo_ = nullptr;
    TTovikComboBox* dropCombo_ = nullptr;
};

// Pictures the gallery draws for itself: bullets on a white ground (the
// link masks it) and the side strip of a pop-up menu.
QList<QImage> GalleryBullets();
QImage GallerySideBar();

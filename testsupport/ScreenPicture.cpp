// kal_screen_picture <file.png> [window id]: saves what the X server of
// DISPLAY shows -- the whole screen, or one window of another program -- as
// a picture, the way a user's screenshot tool takes it from outside.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: kal_screen_picture <file.png> [window id]\n");
        return 2;
    }
    bool ok = true;
    const WId window = args.size() == 3 ? WId(args.at(2).toULongLong(&ok, 0)) : WId(0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        std::fprintf(stderr, "kal_screen_picture: no screen or no window id\n");
        return 2;
    }
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(args.at(1))) {
        std::fprintf(stderr, "kal_screen_picture: cannot take or save the picture\n");
        return 1;
    }
    return 0;
}

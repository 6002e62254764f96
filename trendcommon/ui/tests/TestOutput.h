#pragma once
// Where the interface tests leave their pictures: test-output/ in the
// build folder, beside the other libraries' screenshots.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QString>

inline QString TrendUiTestOutput(const QString& fileName)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../test-output");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

inline bool SaveTestPicture(const QImage& image, const QString& fileName)
{
    return !image.isNull() && image.save(TrendUiTestOutput(fileName));
}

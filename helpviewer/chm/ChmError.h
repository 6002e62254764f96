#pragma once
// The failure of reading or writing a compiled help file.
#include <QString>

#include <stdexcept>

class ChmError : public std::runtime_error {
public:
    explicit ChmError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

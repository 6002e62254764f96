#pragma once
// The suite's exception base. Every failure the programs raise derives from
// Exception; its message is the text users see. className() names the
// exact class (not a base), which the exception filter compares.
#include <QString>

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// The exact class name of an exception object ("TNWException"), without
// namespaces or template arguments.
QString ExceptionClassName(const std::exception& e);
// The message of any exception: Exception::message() or what().
QString ExceptionMessage(const std::exception& e);

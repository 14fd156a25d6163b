// The program's error type: database, file and codec failures are thrown as xError and reach the
// window's error display (or the CLI's stderr) with their message.
#pragma once

#include <QString>
#include <exception>
#include <string>

class xError : public std::exception
{
public:
    explicit xError(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

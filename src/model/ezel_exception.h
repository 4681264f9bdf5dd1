#pragma once
// The program's exception types.
//
// EzelException carries a message written for the user; the command that
// started the failing work shows it in the error box (ShowError). The
// "platform" errors stand for failures of the runtime itself -- a number that
// does not convert, a file that cannot be opened or written -- and reach the
// user through the plain default error message instead. EAbort stops a
// command silently.

#include <stdexcept>
#include <string>

namespace korvane {

class EzelException : public std::runtime_error {
public:
    explicit EzelException(const std::string& message) : std::runtime_error(message) {}
};

class EPlatformError : public std::runtime_error {
public:
    explicit EPlatformError(const std::string& message) : std::runtime_error(message) {}
};

// A text that is no valid number ("'%s' is not a valid floating point value").
class EConvertError : public EPlatformError {
public:
    explicit EConvertError(const std::string& message) : EPlatformError(message) {}
};

// A file that cannot be opened, read or written.
class EInOutError : public EPlatformError {
public:
    explicit EInOutError(const std::string& message) : EPlatformError(message) {}
};

// A silent abort: the operation stops and nothing is shown.
class EAbort : public std::runtime_error {
public:
    explicit EAbort(const std::string& message) : std::runtime_error(message) {}
};

} // namespace korvane

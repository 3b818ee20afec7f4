// Failures of the HTTP client. EHttpError: the request got no usable answer
// (no connection, TLS, time limit, a body cut short, a bad address).
// EHttpProtocolException: the server answered with a status that fails.
#pragma once

#include <string>

#include "Exceptions.h"

class EHttpError : public Exception {
public:
    explicit EHttpError(std::wstring message, unsigned long systemError = 0)
        : Exception(std::move(message)), FSystemError(systemError) {}
    // The WinHTTP or system error code behind the failure; 0 when there is none.
    unsigned long SystemError() const noexcept { return FSystemError; }

private:
    unsigned long FSystemError;
};

class EHttpProtocolException : public EHttpError {
public:
    EHttpProtocolException(int errorCode, std::wstring message)
        : EHttpError(std::move(message)), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

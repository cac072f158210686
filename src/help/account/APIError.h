#pragma once

#include <QString>

// The error of the account API client. It has no texts of its own: its description is the
// generic one an error without a message gets, naming the type and the case's number.
class APIError {
public:
    // In this order; the number of a case is its position.
    enum class Kind { requestFailed, decodingFailed, serverError, invalidURL, invalidResponse, unauthorized, unknownError };

    // `underlying`: the description of the error the request or the decoding ran into.
    static APIError requestFailed(const QString& underlying);
    static APIError decodingFailed(const QString& underlying);
    static APIError serverError(int statusCode);
    static APIError invalidURL() { return APIError(Kind::invalidURL); }
    static APIError invalidResponse() { return APIError(Kind::invalidResponse); }
    static APIError unauthorized() { return APIError(Kind::unauthorized); }
    static APIError unknownError() { return APIError(Kind::unknownError); }

    Kind kind() const { return m_kind; }
    // Of requestFailed and decodingFailed; empty otherwise.
    const QString& underlyingError() const { return m_underlying; }
    // Of serverError; 0 otherwise.
    int statusCode() const { return m_statusCode; }

    // "The operation couldn’t be completed. (Quillvoice.APIError error 6.)" for unknownError.
    QString localizedDescription() const;

    bool operator==(const APIError&) const = default;

private:
    explicit APIError(Kind kind)
        : m_kind(kind)
    {
    }

    Kind m_kind;
    QString m_underlying;
    int m_statusCode = 0;
};

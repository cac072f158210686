#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement, finalized when it goes out of scope. Texts are bound as copies, so the
// caller's buffers need not outlive the step. Callers hold DatabaseManager::lock() around the
// statement's whole life. A statement that fails to prepare or to step is logged with SQLite's
// own message and the statement's beginning (never its bound values).
class SqlStatement {
public:
    SqlStatement(sqlite3* db, const char* sql);
    SqlStatement(sqlite3* db, const QString& sql);
    ~SqlStatement();

    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;

    bool isValid() const { return m_statement != nullptr; }

    // Parameters are numbered from 1.
    void bindText(int index, const QString& value);
    void bindOptionalText(int index, const std::optional<QString>& value);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindBlob(int index, const QByteArray& value);
    void bindNull(int index);

    // Steps once; answers SQLite's result code.
    int step();
    // Steps once and answers whether a row came.
    bool next();
    // Steps once and answers whether the statement ran to its end.
    bool exec();
    void reset();

    // Columns are numbered from 0.
    bool isNull(int column) const;
    QString text(int column) const;
    std::optional<QString> optionalText(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QByteArray blob(int column) const;
    int columnCount() const;

    // The beginning of a statement's text, on one line, for the log.
    static QString summary(const char* sql);

private:
    sqlite3_stmt* m_statement = nullptr;
};

#pragma once

#include <QString>

#include <span>

class DatabaseManager;

// The database's one schema: every table of app.sqlite, made and migrated in numbered steps.
//
// The database's `PRAGMA user_version` says how many steps it has been through. Opening runs the
// steps it has not had, in order, each in its own transaction that also sets the version, so a
// database of any earlier version is brought forward step by step and a step that fails leaves
// the database at the version before it (the next start tries again). A database that was never
// versioned (version 0) may hold any earlier shape of the tables: the steps create what is missing
// and add the columns an older shape lacks, keeping every row. A database of a version above the
// newest step was written by a newer Quillvoice: it is recognised and left untouched.
//
// A later change of the schema is a new step at the end; the steps already published never change.
namespace DatabaseSchema {

struct Step {
    int version;
    // What the step makes, for the log ("notes", "statistics").
    const char* name;
    // Runs the statements inside the step's transaction; answers false, with SQLite's message in
    // `error`, when one that decides the outcome fails.
    bool (*run)(DatabaseManager& database, QString* error);
};

// Every step, lowest version first; the version of step i is i + 1.
std::span<const Step> steps();
// The version a database has after every step.
int latestVersion();

struct Outcome {
    enum class Kind { upToDate, newer, failed };
    Kind kind = Kind::upToDate;
    // The version the database had when it was opened, and the one it has now.
    int foundVersion = 0;
    int version = 0;
    // For `failed`: the step's name and SQLite's message.
    QString failedStep;
    QString error;
};

// The database's version; -1 when it cannot be read.
int versionOf(DatabaseManager& database);
// Runs the steps the database has not had. Every failure is also logged with the step's name and
// SQLite's message.
Outcome bringUpToDate(DatabaseManager& database);

} // namespace DatabaseSchema

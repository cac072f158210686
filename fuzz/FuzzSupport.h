#pragma once

// What every fuzz target shares: Qt's messages silenced (a parser that logs each refusal would
// spend the run writing to the terminal) and a scratch folder of the process's own, for the
// parsers the program hands a file path rather than bytes.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzzsupport {

// Called once by the targets' shared LLVMFuzzerInitialize: also makes the process's
// QCoreApplication.
void initialise();

// A folder of this process, made on first use and removed at exit.
QString scratchFolder();

// Writes the bytes to `name` in the scratch folder, replacing what was there; returns its path.
QString writeScratchFile(const QString& name, const std::uint8_t* data, std::size_t size);

inline QByteArray bytes(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

} // namespace fuzzsupport

// A .nemo checkpoint imported whole, as the model installer imports one: the tar and its members,
// the YAML configuration, the torch.save zip inside and its pickled state dict, the tokenizer.
#include "FuzzSupport.h"

#include "recognition/engine/import/NemoImportError.h"
#include "recognition/engine/import/NemoImporter.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzzsupport::writeScratchFile(QStringLiteral("input.nemo"), data, size);
    const QString destination = QDir(fuzzsupport::scratchFolder()).filePath(QStringLiteral("model"));
    try {
        NemoImporter::importModel(path, destination);
    } catch (const NemoImportError&) {
    }
    QDir(destination).removeRecursively();
    return 0;
}

#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

// Builders of .nemo files for the importer's tests: the committed tiny .nemo taken apart, changed
// and put together again with libarchive and libzip.
namespace nemotest {

// The folder of the engine's fixtures (tiny-model/, tiny.nemo, speech.wav).
QString fixturePath(const QString& name);

struct TarMember {
    enum class Type { file, directory, symlink };
    QString name;
    QByteArray data;
    Type type = Type::file;
    QString linkTarget;
};

std::vector<TarMember> readTar(const QString& path);
// pax (extended headers only where needed), the same compressed with gzip, or GNU tar.
enum class TarFormat { pax, gzip, gnu };
void writeTar(const QString& path, const std::vector<TarMember>& members, TarFormat format = TarFormat::pax);
// The member whose name ends in `suffix` (a test failure when there is none).
TarMember& member(std::vector<TarMember>& members, const QString& suffix);

using ZipEntries = std::vector<std::pair<std::string, QByteArray>>;
ZipEntries readZip(const QByteArray& zip);
QByteArray writeZip(const ZipEntries& entries);
// The entry whose name ends in `suffix`.
QByteArray& entry(ZipEntries& entries, const std::string& suffix);

// The pickle of a one-tensor state dict {"w": tensor}, as torch.save writes it, with the parts a
// hostile file would change.
struct PickledTensor {
    std::string storageClass = "FloatStorage";
    std::string storageKey = "0";
    int storageElements = 6;
    int storageOffset = 0;
    std::vector<int> shape = {2, 3};
    std::vector<int> stride = {3, 1};
    std::string rebuildModule = "torch._utils";
    std::string rebuildName = "_rebuild_tensor_v2";
};
QByteArray stateDictPickle(const PickledTensor& tensor);

} // namespace nemotest

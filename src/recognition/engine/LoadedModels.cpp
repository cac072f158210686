#include "recognition/engine/LoadedModels.h"

#include "recognition/engine/ParakeetModel.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <map>
#include <mutex>

namespace parakeet {

namespace {

struct Entry {
    std::weak_ptr<const ParakeetModel> model;
    // Held while the folder loads, so that a second load of it waits and then shares.
    std::shared_ptr<std::mutex> loading = std::make_shared<std::mutex>();
};

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<QString, Entry>& registry()
{
    static std::map<QString, Entry> entries;
    return entries;
}

// The folder as one name whatever way it is written, and the identity and times of each file
// the model is read from: a file replaced or rewritten gives another key.
QString keyOf(const QString& folder)
{
    const QFileInfo info(folder);
    const QString path = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    QString key = path;
    const QDir directory(path);
    for (const QString& name : {ParakeetModel::configFileName, ParakeetModel::weightsFileName,
             ParakeetModel::vocabularyFileName, ParakeetModel::packedWeightsFileName}) {
        struct stat status {};
        if (::stat(QFile::encodeName(directory.filePath(name)).constData(), &status) != 0) {
            key += QStringLiteral("|-");
            continue;
        }
        key += QStringLiteral("|%1:%2:%3:%4.%5:%6.%7")
                   .arg(status.st_dev)
                   .arg(status.st_ino)
                   .arg(status.st_size)
                   .arg(status.st_mtim.tv_sec)
                   .arg(status.st_mtim.tv_nsec)
                   .arg(status.st_ctim.tv_sec)
                   .arg(status.st_ctim.tv_nsec);
    }
    return key;
}

void forgetReleased(std::map<QString, Entry>& entries)
{
    std::erase_if(entries, [](const auto& item) { return item.second.model.expired() && item.second.loading.use_count() == 1; });
}

} // namespace

std::shared_ptr<const ParakeetModel> LoadedModels::acquire(const QString& folder)
{
    const QString key = keyOf(folder);
    std::shared_ptr<std::mutex> loading;
    {
        const std::lock_guard lock(registryMutex());
        forgetReleased(registry());
        Entry& entry = registry()[key];
        if (std::shared_ptr<const ParakeetModel> model = entry.model.lock())
            return model;
        loading = entry.loading;
    }
    const std::lock_guard loadingLock(*loading);
    {
        // Another load of the folder may have finished while this one waited.
        const std::lock_guard lock(registryMutex());
        if (std::shared_ptr<const ParakeetModel> model = registry()[key].model.lock())
            return model;
    }
    std::shared_ptr<const ParakeetModel> model = ParakeetModel::load(folder);
    const std::lock_guard lock(registryMutex());
    registry()[key].model = model;
    return model;
}

} // namespace parakeet

#include "store_instance.h"

#include "firestore/firestore_backend.h"
#include "local/local_backend.h"

#include <QDir>
#include <QStandardPaths>

namespace lakvora::store {

namespace {
std::unique_ptr<DocumentStore> g_store;
bool g_initialised = false;
} // namespace

QString StoreSettings::defaultLocalPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("store.sqlite3"));
}

std::unique_ptr<StoreBackend> makeBackend(const StoreSettings &settings)
{
    if (settings.kind == StoreSettings::Kind::Firestore)
        return std::make_unique<FirestoreBackend>(settings);
    return LocalBackend::open(settings.localPath.isEmpty() ? StoreSettings::defaultLocalPath() : settings.localPath);
}

void initialise(std::unique_ptr<StoreBackend> backend)
{
    if (g_initialised)
        throw StoreError(StoreError::Code::Internal, QStringLiteral("Firestore instance was already initialized"));
    g_store = std::make_unique<DocumentStore>(std::move(backend));
    g_initialised = true;
}

void initialise(const StoreSettings &settings)
{
    if (g_initialised)
        throw StoreError(StoreError::Code::Internal, QStringLiteral("Firestore instance was already initialized"));
    initialise(makeBackend(settings));
}

bool isInitialised()
{
    return g_initialised;
}

DocumentStore &instance()
{
    if (!g_store)
        throw StoreError(StoreError::Code::Internal, QStringLiteral("The document store is not initialised"));
    return *g_store;
}

void shutdown()
{
    g_store.reset();
}

} // namespace lakvora::store

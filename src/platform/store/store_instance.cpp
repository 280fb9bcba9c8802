/*
 * Chooses the backend that the settings name and holds the one document store of the process.
 * Start-up calls initialise, users then reach the store through instance, and shutdown destroys
 * it. The Firestore client is loaded from a separate library only when it is asked for.
 */
#include "store_instance.h"

#include "local/local_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStandardPaths>

namespace lakvora::store {

namespace {
std::unique_ptr<DocumentStore> g_store;
// Kept apart from g_store because it stays true after shutdown: from then on initialise still
// refuses and instance throws.
bool g_initialised = false;

using MakeFirestore = StoreBackend *(*)(const StoreSettings &);

// The Firestore client's library, loaded by the first Firestore store of the process and kept for its
// life: the build tree's for a program of the build tree, else the one installed beside the program. An
// installed program never looks for code anywhere else.
MakeFirestore firestoreClient()
{
    // Set only once the symbol is found, so a failed load is tried again on the next call.
    static MakeFirestore make = nullptr;
    if (make)
        return make;
    const QString programs = QCoreApplication::applicationDirPath();
    // The slash after the build directory stops a sibling whose name merely begins the same way,
    // such as build-old beside build, from matching.
    const QString path = programs.startsWith(QStringLiteral(LAKVORA_BUILD_DIR "/"))
                             ? QStringLiteral(LAKVORA_BUILD_FIRESTORE_LIBRARY)
                             : QDir(programs).filePath(QStringLiteral("../" LAKVORA_FIRESTORE_LIBRARY));
    QLibrary library(path);
    // Resolves all symbols while loading, so an incomplete library fails here with an error text
    // and not later in the middle of a call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    make = reinterpret_cast<MakeFirestore>(library.resolve("lakvora_firestore_backend"));
    if (!make)
        throw StoreError(StoreError::Code::Internal, QStringLiteral("The Firestore client could not be loaded: ") + library.errorString());
    return make;
}
} // namespace

QString StoreSettings::defaultLocalPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("store.sqlite3"));
}

std::unique_ptr<StoreBackend> makeBackend(const StoreSettings &settings)
{
    if (settings.kind == StoreSettings::Kind::Firestore)
        return std::unique_ptr<StoreBackend>(firestoreClient()(settings));
    return LocalBackend::open(settings.localPath.isEmpty() ? StoreSettings::defaultLocalPath() : settings.localPath);
}

void initialise(std::unique_ptr<StoreBackend> backend)
{
    if (g_initialised)
        throw StoreError(StoreError::Code::Internal, QStringLiteral("Firestore instance was already initialized"));
    // The flag is set last, so if making the store throws, initialise can be called again.
    g_store = std::make_unique<DocumentStore>(std::move(backend));
    g_initialised = true;
}

void initialise(const StoreSettings &settings)
{
    // The overload below tests this too, but only after makeBackend would have opened the store
    // file or loaded the client library.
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
    // A second call finds the pointer empty and does nothing. References obtained from instance
    // earlier dangle after this.
    g_store.reset();
}

} // namespace lakvora::store

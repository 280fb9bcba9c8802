#pragma once

#include "document_store.h"
#include "store_settings.h"

namespace lakvora::store {

// The backend that the settings name. Opening the embedded store may fail with StoreError.
std::unique_ptr<StoreBackend> makeBackend(const StoreSettings &settings);

// The process-wide store, made once at start-up. A second call fails with
// "Firestore instance was already initialized".
void initialise(const StoreSettings &settings);
void initialise(std::unique_ptr<StoreBackend> backend);
bool isInitialised();
// Throws StoreError when initialise has not run.
DocumentStore &instance();
// Cancels outstanding calls and closes the backend; the instance stays initialised but unusable.
void shutdown();

} // namespace lakvora::store

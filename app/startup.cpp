#include "app/startup.h"

#include "platform/startup.h"
#include "support/registry_store.h"

namespace app {

void Arranque() {
    platform::StartUp();
    support::IniciaModosReg();
}

}  // namespace app

#include "app/startup.h"

#include "platform/prefix.h"
#include "support/registry_store.h"

namespace app {

void Arranque(const std::string& prefixHostPath) {
    platform::StartUp(prefixHostPath);
    support::IniciaModosReg();
}

}  // namespace app

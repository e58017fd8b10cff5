#pragma once
// The registry reset of a test: the service registry and the factory list emptied, so a test
// starts without what an earlier one registered and leaves nothing to the next.
#include "core/sysfactory.h"
#include "core/sysservice.h"

namespace kiosk::test {

inline void ResetRegistry()
{
    FreeSysService();
    FreeFactoryManager();
}

} // namespace kiosk::test

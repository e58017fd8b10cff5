#pragma once
// The text of the kiosk's error that `f` throws, or "(no error)": for tests that compare the
// system's texts. Any other exception goes on to the test.
#include <functional>
#include <string>

#include "platform/exception.h"

namespace kiosk::test {

inline std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace kiosk::test

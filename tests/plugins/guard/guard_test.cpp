// The guard around the plug-ins' callbacks: an exception becomes the
// callback's failure value and never reaches the host.

#include "pluginguard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

TEST(PluginGuard, ExceptionBecomesTheFailureValue) {
    EXPECT_EQ(guardedCall(1, [] { return 0; }), 0);
    EXPECT_EQ(guardedCall(1, []() -> int { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(guardedCall<const char16_t*>(u"", []() -> const char16_t* { throw 7; }), std::u16string(u""));

    bool ran = false;
    guardedCall([&ran] {
        ran = true;
        throw std::runtime_error("x");
    });
    EXPECT_TRUE(ran);
    static_assert(noexcept(guardedCall([] { throw 1; })));
}

} // namespace

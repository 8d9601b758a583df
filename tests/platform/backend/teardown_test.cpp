// A program on the offscreen backend that returns from main without Lib::shutdown(), as a
// test that forgets its teardown does: the static destructors alone end it, with status 0.
#include <gtest/gtest.h>

#include <string>

#include "support/user_environment.hpp"
#include "support/x_window.hpp"

namespace {

TEST(OffscreenTeardown, AProgramThatReturnsWithoutTheTeardownEndsWithStatus0) {
    const std::string out = x_window::output(test_support::asAUserRunsIt(
        "LSAN_OPTIONS=suppressions=" VANTREL_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0 "
        "SDL_AUDIODRIVER=dummy timeout -k 5 60 " VANTREL_BIN_DIR "/offscreen_without_teardown 2>&1; echo exit=$?"));
    EXPECT_NE(out.find("returning without the teardown\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nexit=0\n"), std::string::npos) << out;
}

}  // namespace

#pragma once
// A fixture for tests that work on one scene outside any engine loop.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene.hpp"
#include "support/engine_statics.hpp"

namespace testing_support {

/// Engine statics built afresh around an empty scene, dropped before the statics.
struct SceneTest : ::testing::Test {
    std::shared_ptr<vantrel::Scene> scene;
    void SetUp() override {
        freshEngineStatics();
        scene = std::make_shared<vantrel::Scene>();
    }
    void TearDown() override {
        scene.reset();
        freshEngineStatics();
    }
};

}  // namespace testing_support

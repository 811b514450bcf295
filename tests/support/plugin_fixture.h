// Tests of a shipped decoder plug-in: the program's home is the suite's folder, and the engine
// finds the plug-ins of this build and no others.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/wave_out.h"
#include "support/test_support.h"

namespace vl::test {

class PluginTest : public ::testing::Test {
protected:
    // The suite's folder, where its files were made.
    virtual const std::string& Home() const = 0;
    void SetUp() override {
        setenv("VERSOLUNE_HOME", Home().c_str(), 1);
        setenv("VERSOLUNE_PLUGIN_PATH", BinaryDir().c_str(), 1);
    }
    void TearDown() override {
        SetAudioBackend("");
        setenv("VERSOLUNE_PLUGIN_PATH", "", 1);
    }
};

}  // namespace vl::test

// Writes test input for the Matrix Market reader into the test's temporary
// folder and returns its path.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

inline std::string writeTempFile(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + "mmio_" + name + ".mtx";
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

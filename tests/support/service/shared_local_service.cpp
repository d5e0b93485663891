/*
 * Keeps one service for a whole test program in a file-level pointer, which a GoogleTest
 * environment fills in SetUp and empties in TearDown.
 */
#include "shared_local_service.h"

#include <gtest/gtest.h>

#include <memory>

namespace voxlet::testing {

namespace {

std::unique_ptr<LocalService> g_service;

class ServiceEnvironment final : public ::testing::Environment {
public:
    explicit ServiceEnvironment(std::string transcriber) : m_transcriber(std::move(transcriber)) {}
    void SetUp() override { g_service = std::make_unique<LocalService>(m_transcriber); }
    void TearDown() override { g_service.reset(); }

private:
    std::string m_transcriber;
};

} // namespace

// Valid only between SetUp and TearDown; outside them the pointer is null.
LocalService& service() {
    return *g_service;
}

// GoogleTest takes ownership of the environment and deletes it.
void share_local_service(const std::string& transcriber) {
    ::testing::AddGlobalTestEnvironment(new ServiceEnvironment(transcriber));
}

} // namespace voxlet::testing

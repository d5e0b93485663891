#pragma once

#include "local_service.h"

#include <string>

namespace voxlet::testing {

// The one local service of a test program: started before its first test and stopped after its
// last, so the suites pay for one start-up.
LocalService& service();

// Registers the shared service with GoogleTest; call it in main() after InitGoogleTest.
// `transcriber` is the service's --transcriber option.
void share_local_service(const std::string& transcriber);

} // namespace voxlet::testing

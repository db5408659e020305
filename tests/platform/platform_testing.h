#ifndef QUENZIL_TESTS_PLATFORM_PLATFORM_TESTING_H_
#define QUENZIL_TESTS_PLATFORM_PLATFORM_TESTING_H_

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/failure.h"
#include "support/failure_number.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace qz::testing {

using qz::test::FailureNumber;
using qz::test::FailureOf;
using qz::test::ReadBytes;
using qz::test::WriteBytes;

using qz::test::TempFolder;

}  // namespace qz::testing

#endif  // QUENZIL_TESTS_PLATFORM_PLATFORM_TESTING_H_

#pragma once

#include <filesystem>

namespace vorn::test
{

// The root of the source tree the tests were built from (the committed demo
// data lies there). Not taken from __FILE__: a compiler cache may hand the
// compiler relative paths.
inline std::filesystem::path SourceRoot()
{
    return std::filesystem::path(VORN_SOURCE_DIR);
}

} // namespace vorn::test

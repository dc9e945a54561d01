#pragma once
// The names in a folder, sorted (not "." and ".."; hidden ones too): what a test compares with
// the files it expects a write to leave. A folder that is missing or cannot be read lists as
// empty.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::vector<std::string> FilesIn(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

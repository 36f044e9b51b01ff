#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// One [FILES] entry. In a project file FileName names a component file and Value is the
// second token of its pair; in a component file FileName names a source file.
struct tFiles {
    std::string FileName;
    std::string Value;

    bool operator==(const tFiles&) const = default;
};

// One [PARTS] entry: the reference name of a contained component and, once linked, its
// position in the component table, or kNoComponent when no component has that name.
inline constexpr int32_t kNoComponent = -1;
struct tParts {
    std::string RefName;
    int32_t Index = 0;

    bool operator==(const tParts&) const = default;
};

// One project or component file as read. Values keep their double quotes, except
// LocalRoot, which is stored cleaned and ending in a backslash.
struct tCIFfile {
    bool IsProject = false;
    std::string FileName;
    std::string Name;
    std::string Category;
    std::string LocalRoot;
    std::string RefName;
    std::vector<tFiles> Files;
    std::vector<tParts> Parts;

    bool operator==(const tCIFfile&) const = default;
};

// The component table: one entry per [FILES] entry of the project last opened.
using tCIFFiles = std::vector<tCIFfile>;

} // namespace tarnwick

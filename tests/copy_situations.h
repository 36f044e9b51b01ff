#pragma once

#include "test_files.h"

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnwick::test {

// A situation a copy meets: a project to write (below the test's folder, as `T/`), the
// folder to copy to, and what each file comes to.
struct Situation {
    const char* name;
    std::function<void(const TempFolder&)> make;
    std::string project;     // below the test's folder
    std::string destination; // below the test's folder, "" for the folder itself
    bool safeLinks = false;
    std::vector<std::pair<std::string, std::string>> expected; // source below the folder, dry run's word
    std::map<std::string, std::string> kept; // files below the folder that must hold this after the copy
    bool keepNewer = false;                  // the copy leaves targets newer than their sources
};

// A situation in a failed test's message: its name, where GoogleTest would dump its bytes.
void PrintTo(const Situation& situation, std::ostream* out);

// Writes project (a path below folder) and a component file beside it for each of
// components, given as (reference, local root, files).
void WriteProject(const TempFolder& folder, const std::string& project,
                  const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>>& components);

// The situations, shared by the tests that hold a copy against its dry run or its preview.
extern const std::vector<Situation> kSituations;

// The path of relative below folder, without a separator at its end; folder itself for "".
std::string Below(const TempFolder& folder, const std::string& relative);

// path relative to folder, with slashes (see Slashes); path itself when outside it.
std::string RelativeTo(const TempFolder& folder, std::string path);

} // namespace tarnwick::test

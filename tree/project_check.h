#pragma once

#include "tree/tree_builder.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// One thing wrong with a project, or likely to surprise its users.
struct ProjectProblem {
    std::string file; // the project or component file it concerns
    size_t line = 0;  // 1-based; 0 where no line can be told
    std::string what;
};

// What a copy would make of one source file before it looks at where the file goes.
struct SourceJudgement {
    enum class Verdict { Readable, Missing, Unreadable };
    Verdict verdict = Verdict::Readable;
    std::string reason;  // for Unreadable: why, in the copy's words
    std::string foundAs; // the file the copy takes instead, when it is found only in other letter case
};

// Judges the source file at a path. The copy, above the tree, is the one that knows (copy/source_judge.h): a check
// that judged for itself would come to tell other things than the copy does.
using SourceJudge = std::function<SourceJudgement(const std::string& source)>;

// Reads the project at projectPath as an open does, but goes on past every problem and returns them all, file by file
// in the project's order: component files that cannot be read, sources that judgeSource finds missing, unreadable or
// only in other letter case, sources leading outside the project folder (through a link or a ".." in their path), parts
// naming no component, reference names used twice, components reached again through their own parts, a tree over the
// node limit, and the turns of the format that make a file say something else than it seems to (an entry without its
// "= value", an unclosed quote, a quoted category, an unquoted value cut at a '.'). A component file listed again is
// checked once. Throws Error only when the project file itself cannot be read.
std::vector<ProjectProblem> CheckProject(const std::string& projectPath, const SourceJudge& judgeSource,
                                         const TreeLimits& limits = {});

} // namespace tarnwick

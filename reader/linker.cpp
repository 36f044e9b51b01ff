#include "reader/linker.h"

#include "reader/ascii_text.h"
#include "reader/paths.h"

#include <unordered_map>
#include <unordered_set>

namespace tarnwick {

void LinkParts(tCIFFiles& CIFFiles)
{
    // try_emplace keeps the lowest position of every name: the first match in table order.
    std::unordered_map<std::string, int32_t> positionByName;
    positionByName.reserve(CIFFiles.size());
    for (size_t i = 0; i < CIFFiles.size(); ++i)
        positionByName.try_emplace(UpperCase(CIFFiles[i].RefName), static_cast<int32_t>(i));

    // A part's link follows from its name alone, so a record that entries share is linked once for all of them.
    std::unordered_set<const tCIFfile*> linked;
    for (size_t i = 0; i < CIFFiles.size(); ++i) {
        if (CIFFiles[i].Parts.empty() || !linked.insert(&CIFFiles[i]).second)
            continue;
        for (tParts& part : CIFFiles.Edit(i).Parts) {
            const auto found = positionByName.find(UpperCase(part.RefName));
            part.Index = found != positionByName.end() ? found->second : kNoComponent;
        }
    }
}

} // namespace tarnwick

#include "copy/project_sources.h"

namespace tarnwick {

void ProjectSources::Gather()
{
    tree_.ForEachPreOrder([&](NodeId node) {
        if (!tree_.HasPayload(node))
            return;
        const std::string& written = tree_.Path(node);
        FileStatus info{};
        int error = StatusOf(written, info);
        std::string found;
        if (IsNotFound(error)) {
            found = resolve_(written);
            if (found == written)
                return;
            error = StatusOf(found, info);
        }
        if (error != 0)
            return;
        sources_.insert(IdentityOf(info));
        // The name itself, when it is a link: replacing the link loses it as well.
        FileStatus own{};
        if (StatusOfLink(found.empty() ? written : found, own) == 0)
            sources_.insert(IdentityOf(own));
    });
}

bool ProjectSources::HoldsTarget(FolderHandle folder, const std::string& name)
{
    std::call_once(gathered_, [this] { Gather(); });
    FileIdentity target{};
    return IdentityAt(folder, name, target) == 0 && sources_.count(target) > 0;
}

} // namespace tarnwick

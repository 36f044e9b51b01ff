#pragma once

#include "copy/copy_checked.h"
#include "copy/copy_outcomes.h"
#include "tree/component_tree.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace tarnwick {

class Dialogs;

// Works out what copying the checked nodes' files below chosenFolder would do, on a
// thread of its own, as BackgroundCopy copies them: the window is disabled meanwhile, and a
// progress window with a Cancel button shows once it has lasted half a second.
struct BackgroundDryRun {
    QWidget& window;
    Dialogs& dialogs;
    const ComponentTree& tree;
    std::string chosenFolder;
    // For tests: called on the working thread as each file is looked at.
    std::function<void(const CopyProgress&)> onWorkingThread;

    // The preview, or nothing when the user cancelled it.
    std::optional<DryRunSummary> Run();
};

} // namespace tarnwick

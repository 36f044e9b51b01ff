#pragma once

#include "reader/cif_record.h"

#include <string>

namespace tarnwick::bench {

// components top-level components with files each and 4 shared module parts each; the
// modules have files / 2 files. About (components * (files + 1 + 4 * (files / 2 + 1))) nodes.
inline tCIFFiles MakeTable(int components, int files)
{
    const int modules = 16;
    tCIFFiles table;
    for (int i = 0; i < components + modules; ++i) {
        const bool module = i >= components;
        tCIFfile c;
        c.FileName = "/work/projects/board/Area" + std::to_string(i % 10) + "/Comp" + std::to_string(i) + ".cif";
        c.Category = module ? "ModulePart" : "Driver";
        c.RefName = "\"Comp." + std::to_string(i) + "\"";
        c.LocalRoot = "Area" + std::to_string(i % 10) + "\\Comp" + std::to_string(i) + "\\src\\";
        for (int f = 0; f < (module ? files / 2 : files); ++f)
            c.Files.push_back({"\"file_" + std::to_string(f) + ".c\"", ""});
        if (!module)
            for (int p = 0; p < 4; ++p)
                c.Parts.push_back({"", components + (i + p) % modules});
        table.push_back(std::move(c));
    }
    return table;
}

} // namespace tarnwick::bench

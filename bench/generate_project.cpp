// Writes a synthetic project for benchmarks: nested component folders, Windows-style
// backslash paths and CR LF line ends, top-level components sharing module parts so that
// the tree is larger than the file set, and optionally the source files themselves.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path out;
    int components = 1000;
    int files = 60;
    int modules = 16;
    int moduleFiles = 30;
    int sharedParts = 4;
    int minBytes = 0; // 0: no source files are written
    int maxBytes = 0;
};

[[noreturn]] void Usage()
{
    std::cerr << "usage: generate_project OUT [--components N] [--files F] [--modules M] [--module-files F]\n"
                 "                            [--shared-parts P] [--content MIN MAX]\n";
    std::exit(2);
}

Options Parse(int argc, char* argv[])
{
    Options options;
    if (argc < 2)
        Usage();
    options.out = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&] {
            if (++i >= argc)
                Usage();
            return std::atoi(argv[i]);
        };
        if (arg == "--components")
            options.components = next();
        else if (arg == "--files")
            options.files = next();
        else if (arg == "--modules")
            options.modules = next();
        else if (arg == "--module-files")
            options.moduleFiles = next();
        else if (arg == "--shared-parts")
            options.sharedParts = next();
        else if (arg == "--content") {
            options.minBytes = next();
            options.maxBytes = next();
        } else
            Usage();
    }
    if (options.sharedParts > options.modules)
        options.sharedParts = options.modules;
    return options;
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string ComponentFolder(bool module, int i)
{
    return module ? "Modules\\Mod" + std::to_string(i)
                  : "Area" + std::to_string(i % 20) + "\\Group" + std::to_string(i % 7) + "\\Comp" + std::to_string(i);
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options = Parse(argc, argv);
    std::mt19937 random(12345);
    std::string veb = "[PROJECT]\r\nNAME = \"Benchmark Board\"\r\n[FILES]\r\n";
    size_t sourceFiles = 0;

    auto writeComponent = [&](bool module, int i) {
        const std::string folder = ComponentFolder(module, i);
        const std::string cif = folder + ".cif";
        veb += "\"" + cif + "\" = \"1\"\r\n";
        std::string text = "<COMPONENT>\r\nNAME = \"Component " + std::to_string(i) + "\"\r\nCATEGORY = " +
                           (module ? "ModulePart" : "Driver") + "\r\nLOCALROOT = \"" + folder +
                           "\"\r\nREFNAME = \"" + (module ? "Mod." : "Comp.") + std::to_string(i) + "\"\r\n[FILES]\r\n";
        const int files = module ? options.moduleFiles : options.files;
        for (int f = 0; f < files; ++f) {
            const std::string name = "src\\part" + std::to_string(f % 4) + "\\file_" + std::to_string(f) + ".c";
            text += "\"" + name + "\"\r\n";
            if (options.maxBytes > 0) {
                std::uniform_int_distribution<int> size(options.minBytes, options.maxBytes);
                std::string content(static_cast<size_t>(size(random)), 'x');
                for (char& ch : content)
                    ch = static_cast<char>('a' + random() % 26);
                std::string relative = folder + "\\" + name;
                for (char& ch : relative)
                    if (ch == '\\')
                        ch = '/';
                WriteText(options.out / relative, content);
            }
            ++sourceFiles;
        }
        if (!module && options.sharedParts > 0) {
            text += "[PARTS]\r\n";
            for (int p = 0; p < options.sharedParts; ++p)
                text += "\"Mod." + std::to_string((i + p) % options.modules) + "\"\r\n";
        }
        text += "<ENDCOMPONENT>\r\n";
        std::string relative = cif;
        for (char& ch : relative)
            if (ch == '\\')
                ch = '/';
        WriteText(options.out / relative, text);
    };

    for (int i = 0; i < options.components; ++i)
        writeComponent(false, i);
    if (options.sharedParts > 0)
        for (int i = 0; i < options.modules; ++i)
            writeComponent(true, i);
    WriteText(options.out / "Board.veb", veb);
    std::cerr << "generated " << (options.out / "Board.veb").string() << ": " << sourceFiles << " source files\n";
    return 0;
}

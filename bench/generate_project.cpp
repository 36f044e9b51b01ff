// Writes a synthetic project for benchmarks: nested component folders, Windows-style
// backslash paths and CR LF line ends, top-level components sharing module parts so that
// the tree is larger than the file set, and optionally the source files themselves.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// The defaults are repeated by hand in kUsage, so changing one means changing the other. With them
// a project lists 1000 * 60 + 16 * 30 = 60480 files, but counted through the parts of each
// component it has 1000 * (60 + 4 * 30) = 180000 entries.
struct Options {
    fs::path out;
    int components = 1000;
    int files = 60;
    int modules = 16;
    int moduleFiles = 30;
    int sharedParts = 4;
    int minBytes = 0; // 0: no source files are written
    // This bound decides whether sources are written: "0 100" writes files, some of them perhaps
    // empty, while "0 0" writes none.
    int maxBytes = 0;
};

constexpr const char* kUsage =
    "usage: generate_project OUT [--components N] [--files F] [--modules M] [--module-files F]\n"
    "                            [--shared-parts P] [--content MIN MAX]\n"
    "       generate_project --help\n"
    "Writes OUT/Board.veb and its component files. OUT must be missing or empty.\n"
    "  --components N     top-level components (1000)\n"
    "  --files F          files in each top-level component (60)\n"
    "  --modules M        module parts that the components share (16)\n"
    "  --module-files F   files in each module part (30)\n"
    "  --shared-parts P   module parts in each top-level component, at most M (4)\n"
    "  --content MIN MAX  also writes the source files, MIN to MAX bytes each (none)\n"
    "  -h, --help         prints this and exits\n";

[[noreturn]] void UsageError()
{
    std::cerr << kUsage;
    std::exit(2);
}

// Exits with 2, as a usage error does, before anything is written; WriteText exits with 1, so a
// caller can tell the two apart.
[[noreturn]] void Refuse(const std::string& message)
{
    std::cerr << "generate_project: " << message << "\n";
    std::exit(2);
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// A count of zero or more, all of arg: atoi would take "1k" as 1 and "x" as 0.
int Count(const char* arg)
{
    int value = 0;
    const char* end = arg + std::strlen(arg);
    const auto [stop, error] = std::from_chars(arg, end, value);
    // An empty argument or a number too large for int sets error, a tail as in "1k" leaves stop
    // short of end, and "-5" parses well, so its sign needs a test of its own.
    if (error != std::errc() || stop != end || value < 0)
        UsageError();
    return value;
}

Options Parse(int argc, char* argv[])
{
    // Asked for help, the tool only answers, whatever else the line holds.
    for (int i = 1; i < argc; ++i)
        if (IsHelp(argv[i])) {
            std::cout << kUsage;
            std::exit(0);
        }
    Options options;
    if (argc < 2 || argv[1][0] == '-')
        UsageError();
    options.out = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves the loop's own index, so that a value is not read again as an option.
        auto next = [&] {
            if (++i >= argc)
                UsageError();
            return Count(argv[i]);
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
            UsageError();
    }
    if (options.minBytes > options.maxBytes)
        UsageError();
    // Done after the loop, since --modules may follow --shared-parts. The limit keeps a component
    // from naming a module twice, and with no modules it brings the parts to 0, so main never
    // takes a remainder by zero.
    if (options.sharedParts > options.modules)
        options.sharedParts = options.modules;
    return options;
}

// Files are written over whatever is there, so an existing project would end up mixed
// with the new one; only a missing or empty folder is taken.
void RefuseUnlessEmptyOrMissing(const fs::path& out)
{
    std::error_code error;
    const fs::file_status status = fs::status(out, error);
    // Tested before error, because a missing path may set error too and is welcome here.
    if (status.type() == fs::file_type::not_found)
        return;
    if (error)
        Refuse("cannot use " + out.string() + ": " + error.message());
    if (!fs::is_directory(status))
        Refuse("OUT is not a folder: " + out.string());
    const bool empty = fs::is_empty(out, error);
    if (error)
        Refuse("cannot read " + out.string() + ": " + error.message());
    if (!empty)
        Refuse("OUT is not empty: " + out.string());
}

// A failure ends the run: a benchmark on a project with holes would measure the wrong thing.
void WriteText(const fs::path& path, const std::string& text)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) {
        std::cerr << "generate_project: cannot create " << path.parent_path().string() << ": " << error.message()
                  << "\n";
        std::exit(1);
    }
    // Binary mode keeps Windows from turning each CR LF of the project text into CR CR LF.
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Closing flushes what is still buffered, so a full disk shows in the test below; a failed
    // open shows there too.
    file.close();
    if (!file) {
        std::cerr << "generate_project: cannot write " << path.string() << "\n";
        std::exit(1);
    }
}

// Gives both the LOCALROOT and, with ".cif" added, the component file's path. Component 27 lands
// in Area7\Group6\Comp27; the number at the end keeps the paths distinct.
std::string ComponentFolder(bool module, int i)
{
    return module ? "Modules\\Mod" + std::to_string(i)
                  : "Area" + std::to_string(i % 20) + "\\Group" + std::to_string(i % 7) + "\\Comp" + std::to_string(i);
}

} // namespace

int main(int argc, char* argv[])
{
    const Options options = Parse(argc, argv);
    RefuseUnlessEmptyOrMissing(options.out);
    // A fixed seed makes runs with the same arguments and the same standard library write the same
    // bytes. Sizes and letters draw from this one generator, so a change in the order of writing
    // changes the contents.
    std::mt19937 random(12345);
    std::string veb = "[PROJECT]\r\nNAME = \"Benchmark Board\"\r\n[FILES]\r\n";
    size_t sourceFiles = 0;

    // Writes one component file, with its sources if asked for, and adds its entry to veb, which
    // is why veb can only be written after the last call.
    auto writeComponent = [&](bool module, int i) {
        const std::string folder = ComponentFolder(module, i);
        const std::string cif = folder + ".cif";
        veb += "\"" + cif + "\" = \"1\"\r\n";
        std::string text = "<COMPONENT>\r\nNAME = \"Component " + std::to_string(i) +
                           "\"\r\nCATEGORY = " + (module ? "ModulePart" : "Driver") + "\r\nLOCALROOT = \"" + folder +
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
                // The project text keeps its backslashes, but outside Windows they would be plain
                // characters of one long file name, so the path on disk gets slashes.
                for (char& ch : relative)
                    if (ch == '\\')
                        ch = '/';
                WriteText(options.out / relative, content);
            }
            // Counts files listed, whether or not their contents were written.
            ++sourceFiles;
        }
        if (!module && options.sharedParts > 0) {
            text += "[PARTS]\r\n";
            // Takes neighbouring modules and wraps round: with 16 modules and 4 parts, component
            // 14 names Mod.14, Mod.15, Mod.0 and Mod.1. These must match the REFNAME written for
            // modules above.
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
    // Without shared parts no component would name a module, so none is written, whatever
    // --modules says.
    if (options.sharedParts > 0)
        for (int i = 0; i < options.modules; ++i)
            writeComponent(true, i);
    // Comes last, so a run that fails earlier leaves no project file behind.
    WriteText(options.out / "Board.veb", veb);
    std::cerr << "generated " << (options.out / "Board.veb").string() << ": " << sourceFiles << " source files\n";
    return 0;
}

#include "layout_generator.h"

#include "disk_plan.h"
#include "random_choices.h"

#include <filesystem>
#include <map>

namespace tarnwick::layouts {

namespace {

// Local roots and file names as projects write them. They overlap on purpose: the same
// folder in two letter cases, file names that are also folder names, a "fw" inside the
// project folder "fw", ".." that comes back where another root already is.
const std::vector<std::string> kLocalRoots = {
    "src", "src", "src\\sub", "lib",     "lib", "lib\\deep",     "Dir",          "dir",
    "",    "",    "fw",       "fw\\lib", "Src", "gone\\..\\src", "lib\\..\\src",
};
const std::vector<std::string> kFileNames = {
    "a.c", "a.c", "b.c", "b.c", "c.c", "x.c", "X.C", "Foo.C", "foo.c", "lib", "b.h", "sub\\a.c", "src\\b.c", "A.cif",
};
// Names a chain of links takes its next link's name from, in the same folder.
const std::vector<std::string> kChainNames = {"b.c", "c.c", "a.c", "x.c", "lib", "Foo.C", "d.c"};
// The chosen folder's name inside the project.
const std::vector<std::string> kInsideDestinations = {"src", "out", "lib", "Dir", "src/sub"};

std::string Slashes(std::string text)
{
    for (char& ch : text)
        if (ch == '\\')
            ch = '/';
    return text;
}

// text with its "." and ".." levels resolved by their text, as the copy resolves them.
std::string Normal(const std::string& text)
{
    std::string normal = std::filesystem::path(text).lexically_normal().generic_string();
    while (!normal.empty() && normal.back() == '/')
        normal.pop_back();
    return normal == "." ? std::string() : normal;
}

std::string Relative(const Place& to, const Place& from)
{
    return std::filesystem::path(to.path).lexically_relative(from.path.empty() ? "." : from.path).generic_string();
}

class LayoutGenerator {
public:
    LayoutGenerator(uint64_t seed, const FileSystemTraits& root, const std::optional<FileSystemTraits>& elsewhere)
        : random_(seed), root_(root), elsewhere_(elsewhere),
          plan_(root.ignoresCase, elsewhere && elsewhere->ignoresCase)
    {
        layout_.seed = seed;
    }

    Layout Generate()
    {
        DrawComponents();
        for (const DiskEntry& entry : ProjectEntries(layout_))
            plan_.Note(entry);
        plan_.Note(DiskEntry::Folder(Project()));
        for (const Component& component : layout_.components)
            for (const std::string& file : component.files)
                MakeSource(component.localRoot, file);
        ChooseDestination();
        if (destinationFolder_) {
            for (size_t i = random_.Below(4); i > 0; --i)
                PutSomethingAtATarget();
        }
        layout_.safeLinks = random_.Percent(15);
        layout_.parallelFiles = static_cast<unsigned>(random_.Below(3));
        if (random_.Percent(25)) {
            layout_.appearance = Appearance{random_.Next(), {}, 0, "a user's file, made mid-copy\n"};
            layout_.parallelFiles = 1; // files start on this thread, one after another
        }
        layout_.entries = plan_.Entries();
        return layout_;
    }

private:
    Place Project() const { return {false, layout_.projectFolder}; }

    const FileSystemTraits& TraitsOf(const Place& place) const
    {
        return place.elsewhere && elsewhere_ ? *elsewhere_ : root_;
    }

    bool Symlinks(const Place& place) const { return TraitsOf(place).symlinks; }

    void DrawComponents()
    {
        const size_t count = random_.Weighted<size_t>({{1, 3}, {2, 4}, {3, 3}, {4, 2}});
        for (size_t i = 0; i < count; ++i) {
            Component component{std::string(1, static_cast<char>('A' + i)), random_.Of(kLocalRoots), {}};
            for (size_t files = 1 + random_.Below(4); files > 0; --files)
                component.files.push_back(random_.Of(kFileNames));
            if (i > 0 && random_.Percent(35))
                EchoAnEarlierComponent(component);
            layout_.components.push_back(component);
        }
    }

    // Names component after an earlier one, so that its targets land where that one's
    // sources are: a destination above the project puts "fw\<root>" onto "<root>", one
    // inside it puts a file named as a folder onto the folder, a shared folder gives links
    // named after each other's files, the same folder in other letter case gives targets
    // that a destination ignoring case takes for one.
    void EchoAnEarlierComponent(Component& component)
    {
        const Component& earlier = random_.Of(layout_.components);
        const std::string firstLevel = earlier.localRoot.substr(0, earlier.localRoot.find('\\'));
        switch (random_.Below(5)) {
        case 0:
            component.localRoot = layout_.projectFolder + (earlier.localRoot.empty() ? "" : "\\" + earlier.localRoot);
            component.files = {random_.Of(earlier.files)};
            return;
        case 1:
            if (!firstLevel.empty())
                component.files = {firstLevel};
            component.localRoot = random_.Percent(50) ? layout_.projectFolder : "";
            return;
        case 2:
            component.localRoot = earlier.localRoot;
            component.files = {random_.Of(kChainNames), random_.Of(kChainNames)};
            return;
        case 3:
            component.localRoot = OtherCase(earlier.localRoot);
            component.files = earlier.files;
            return;
        default:
            component.localRoot = "";
            component.files = {random_.Of(earlier.files)};
            return;
        }
    }

    // A file's bytes, of a length no other file drawn has: a target then differs from a
    // source that is not its own in size, which the copy looks at first.
    std::string NextContent(const std::string& label)
    {
        const size_t length = 24 + 7 * ++filesMade_;
        std::string content = label.substr(0, length - 1) + "\n";
        while (content.size() < length)
            content.push_back(static_cast<char>('a' + content.size() % 26));
        return content;
    }

    // Whole seconds apart, with nanoseconds that coarse file systems drop.
    int64_t NextTime()
    {
        return (int64_t{1'700'000'000} + 17 * int64_t(filesMade_)) * 1'000'000'000 + random_.Below(1'000'000'000);
    }

    void AddFile(const Place& place) { plan_.Add(DiskEntry::File(place, NextContent(place.path), NextTime())); }

    // A symbolic link at place to target, written relative to its folder or absolute.
    void AddLink(const Place& place, const Place& target)
    {
        const bool absolute = target.elsewhere != place.elsewhere || random_.Percent(30);
        const std::string text =
            absolute ? (target.elsewhere ? "$D/" : "$R/") + target.path : Relative(target, ParentOf(place));
        plan_.Add(DiskEntry::Symlink(place, text));
    }

    // The folder that the project's text folder (slashes, normal) stands for on disk, made
    // as drawn the first time it is met: a folder, the same in other letter case, a link
    // or a chain of links to a folder, or a link that leads nowhere. Nothing when nothing
    // can be made below it.
    std::optional<Place> FolderFor(const std::string& textFolder)
    {
        if (textFolder.empty())
            return Project();
        if (const auto known = folders_.find(textFolder); known != folders_.end())
            return known->second;
        const size_t slash = textFolder.rfind('/');
        const std::optional<Place> parent =
            FolderFor(slash == std::string::npos ? std::string() : textFolder.substr(0, slash));
        std::optional<Place> folder;
        if (parent)
            folder = MakeFolder(Child(*parent, textFolder.substr(slash == std::string::npos ? 0 : slash + 1)));
        folders_[textFolder] = folder;
        return folder;
    }

    enum class FolderForm { Folder, OtherCase, Link, Nowhere };

    std::optional<Place> MakeFolder(const Place& place)
    {
        if (!plan_.Free(place))
            return plan_.FolderBehind(place);
        const std::string name = place.path.substr(place.path.rfind('/') + 1);
        const unsigned links = Symlinks(place) ? 1 : 0;
        switch (random_.Weighted<FolderForm>({{FolderForm::Folder, 66},
                                              {FolderForm::OtherCase, 10},
                                              {FolderForm::Link, 19 * links},
                                              {FolderForm::Nowhere, 5 * links}})) {
        case FolderForm::Folder:
            plan_.Add(DiskEntry::Folder(place));
            return place;
        case FolderForm::OtherCase: {
            const Place other = Child(ParentOf(place), OtherCase(name));
            if (!plan_.Free(other))
                return plan_.FolderBehind(other);
            plan_.Add(DiskEntry::Folder(other));
            return other;
        }
        case FolderForm::Link: {
            // The folder behind the link, in the project or outside it.
            const Place real = random_.Percent(70) ? Child(Project(), "real/" + name) : Place{false, "shared/" + name};
            if (plan_.Free(real) && plan_.MakeParents(real))
                plan_.Add(DiskEntry::Folder(real));
            Place next = real;
            if (random_.Percent(40)) { // a chain: place -> place.2 -> real
                next = Child(ParentOf(place), name + ".2");
                if (plan_.Free(next))
                    AddLink(next, real);
            }
            AddLink(place, next);
            return plan_.FolderBehind(place);
        }
        case FolderForm::Nowhere:
            plan_.Add(DiskEntry::Symlink(place, "gone-" + name));
            return std::nullopt;
        }
        return std::nullopt;
    }

    void MakeSource(const std::string& localRoot, const std::string& file)
    {
        const std::string text = Normal(Slashes(localRoot.empty() ? file : localRoot + "\\" + file));
        sourceTexts_.push_back(text);
        const size_t slash = text.rfind('/');
        const std::optional<Place> folder = FolderFor(slash == std::string::npos ? "" : text.substr(0, slash));
        if (!folder)
            return;
        const Place place = Child(*folder, text.substr(slash == std::string::npos ? 0 : slash + 1));
        if (plan_.Free(place))
            MakeSourceFile(place);
        sources_[text] = place;
    }

    enum class SourceForm { File, OtherCase, Chain, LinkOutside, LinkNowhere, HardLink, Missing, Folder };

    // A source as drawn: a file, the same in other letter case, a chain of links to one,
    // a link to a file outside the project or to nothing, another name of a file made
    // before, nothing at all, or a folder.
    void MakeSourceFile(const Place& place)
    {
        const unsigned links = Symlinks(place) ? 1 : 0;
        const unsigned hardLinks = TraitsOf(place).hardLinks && !plan_.Files(place.elsewhere).empty() ? 1 : 0;
        const std::string name = place.path.substr(place.path.rfind('/') + 1);
        switch (random_.Weighted<SourceForm>({{SourceForm::File, 52},
                                              {SourceForm::OtherCase, 8},
                                              {SourceForm::Chain, 16 * links},
                                              {SourceForm::LinkOutside, 6 * links},
                                              {SourceForm::LinkNowhere, 5 * links},
                                              {SourceForm::HardLink, 6 * hardLinks},
                                              {SourceForm::Missing, 4},
                                              {SourceForm::Folder, 3}})) {
        case SourceForm::File:
            AddFile(place);
            return;
        case SourceForm::OtherCase: {
            const Place other = Child(ParentOf(place), OtherCase(name));
            if (plan_.Free(other))
                AddFile(other);
            return;
        }
        case SourceForm::Chain:
            MakeChain(place);
            return;
        case SourceForm::LinkOutside: {
            const Place outside{false, "outside/" + name};
            if (plan_.Free(outside) && plan_.MakeParents(outside))
                AddFile(outside);
            AddLink(place, outside);
            return;
        }
        case SourceForm::LinkNowhere:
            plan_.Add(DiskEntry::Symlink(place, "gone-" + name));
            return;
        case SourceForm::HardLink: {
            const std::vector<const DiskEntry*> files = plan_.Files(place.elsewhere);
            const Place other = files[random_.Below(files.size())]->place;
            plan_.Add(DiskEntry::HardLink(place, other.path));
            return;
        }
        case SourceForm::Missing:
            return;
        case SourceForm::Folder:
            plan_.Add(DiskEntry::Folder(place));
            return;
        }
    }

    // place -> next -> ... -> a file, up to three links, each named after another source
    // in the same folder; a name already taken ends the chain there, linked to.
    void MakeChain(const Place& place)
    {
        Place link = place;
        for (size_t hops = 1 + random_.Below(3); hops > 0; --hops) {
            const Place next = Child(ParentOf(place), random_.Of(kChainNames));
            if (next == link)
                continue;
            plan_.Add(DiskEntry::Symlink(link, next.path.substr(next.path.rfind('/') + 1)));
            if (!plan_.Free(next))
                return;
            link = next;
        }
        AddFile(link);
    }

    enum class DestinationForm { Outside, Inside, Project, Above, ThroughLink, OtherCase, Elsewhere, LinkNowhere };

    void ChooseDestination()
    {
        const unsigned links = Symlinks(Place{}) ? 1 : 0;
        switch (random_.Weighted<DestinationForm>({{DestinationForm::Outside, 18},
                                                   {DestinationForm::Inside, 16},
                                                   {DestinationForm::Project, 10},
                                                   {DestinationForm::Above, 12},
                                                   {DestinationForm::ThroughLink, 14 * links},
                                                   {DestinationForm::OtherCase, 12},
                                                   {DestinationForm::Elsewhere, elsewhere_ ? 30u : 0u},
                                                   {DestinationForm::LinkNowhere, 2 * links}})) {
        case DestinationForm::Outside:
            UseDestination({false, "out"}, "outside the project", MaybeFolder({false, "out"}));
            return;
        case DestinationForm::Inside: {
            const std::string sub = random_.Of(kInsideDestinations);
            const Place place = Child(Project(), sub);
            std::optional<Place> folder = plan_.Free(place) ? std::optional<Place>(place) : plan_.FolderBehind(place);
            if (plan_.Free(place) && random_.Percent(50))
                folder = FolderFor(sub);
            UseDestination(place, "inside the project", folder);
            return;
        }
        case DestinationForm::Project:
            UseDestination(Project(), "the project folder", Project());
            return;
        case DestinationForm::Above:
            UseDestination({}, "the project folder's parent", Place{});
            return;
        case DestinationForm::ThroughLink:
            ChooseDestinationThroughLink();
            return;
        case DestinationForm::OtherCase:
            ChooseDestinationInOtherCase();
            return;
        case DestinationForm::Elsewhere:
            ChooseDestinationElsewhere();
            return;
        case DestinationForm::LinkNowhere:
            plan_.Add(DiskEntry::Symlink({false, "outlink"}, "gone-out"));
            UseDestination({false, "outlink"}, "a link that leads nowhere", std::nullopt);
            return;
        }
    }

    // A link to a folder outside the project, to a folder in it, to the project folder
    // itself, or a chain of two links.
    void ChooseDestinationThroughLink()
    {
        const Place link{false, "outlink"};
        Place target;
        switch (random_.Below(4)) {
        case 0:
            target = *MaybeFolder({false, "out"}, true);
            break;
        case 1:
            target = FolderFor("src").value_or(Child(Project(), "src"));
            break;
        case 2:
            target = Project();
            break;
        default:
            target = {false, "outlink.2"};
            AddLink(target, *MaybeFolder({false, "out"}, true));
            break;
        }
        AddLink(link, target);
        UseDestination(link, "reached through a link", plan_.FolderBehind(link));
    }

    // A folder outside the project, the project folder or one inside it, typed in other
    // letter case than on disk.
    void ChooseDestinationInOtherCase()
    {
        switch (random_.Below(3)) {
        case 0:
            MaybeFolder({false, "out"}, true);
            UseDestination({false, "OUT"}, "outside, typed in other letter case", CaseFolder({false, "OUT"}));
            return;
        case 1:
            UseDestination({false, "FW"}, "the project folder typed in other letter case", CaseFolder({false, "FW"}));
            return;
        default:
            FolderFor("src");
            UseDestination(Child(Project(), "SRC"), "inside the project, typed in other letter case",
                           CaseFolder(Child(Project(), "SRC")));
            return;
        }
    }

    // A folder on the second file system: as it is, typed in other letter case, or
    // reached through a link from the first.
    void ChooseDestinationElsewhere()
    {
        const Place out{true, "out"};
        const std::optional<Place> folder = MaybeFolder(out);
        if (Symlinks(Place{}) && random_.Percent(30)) {
            AddLink({false, "outlink"}, *MaybeFolder(out, true));
            UseDestination({false, "outlink"}, "on the other file system, through a link", out);
        } else if (random_.Percent(30)) {
            MaybeFolder(out, true);
            UseDestination({true, "OUT"}, "on the other file system, typed in other letter case",
                           CaseFolder({true, "OUT"}));
        } else {
            UseDestination(out, "on the other file system", folder);
        }
    }

    // place as a folder, made now when make (or by chance) and nothing is there.
    std::optional<Place> MaybeFolder(const Place& place, bool make = false)
    {
        if (plan_.Free(place) && (make || random_.Percent(50)))
            plan_.Add(DiskEntry::Folder(place));
        return plan_.Free(place) ? std::optional<Place>(place) : plan_.FolderBehind(place);
    }

    // The folder that a destination typed in other case is: the one of that name where
    // the file system ignores case, else a folder of its own.
    std::optional<Place> CaseFolder(const Place& typed)
    {
        return plan_.Free(typed) ? std::optional<Place>(typed) : plan_.FolderBehind(typed);
    }

    void UseDestination(const Place& typed, const std::string& kind, const std::optional<Place>& folder)
    {
        layout_.destination = typed;
        layout_.destinationKind = kind;
        destinationFolder_ = folder;
    }

    enum class AtTarget {
        OwnFile,
        EarlierCopy,
        LookAlike,
        LinkToSource,
        LinkAway,
        HardLinkToSource,
        Folder,
        LinkOnTheWay,
        FolderInOtherCase
    };

    // Something of the user's at a target's place, or on its way: a file of its own, an
    // earlier copy, a file that only looks like one (its source's size and time), a link
    // to the source, a link elsewhere or nowhere, another name of the source, a folder, a
    // link on the folder's way, the folder in other letter case.
    void PutSomethingAtATarget()
    {
        const std::string relative = random_.Percent(10) ? "p.veb" : random_.Of(sourceTexts_);
        const Place place = Child(*destinationFolder_, relative);
        const size_t slash = relative.find('/');
        const Place firstLevel = Child(*destinationFolder_, relative.substr(0, slash));
        // A copy, as the plan's entries move as it grows.
        std::optional<DiskEntry> source;
        if (const auto found = sources_.find(relative); found != sources_.end())
            if (const DiskEntry* file = plan_.FileBehind(found->second); file != nullptr && file->modified != 0)
                source = *file; // not the project's own files, whose time is not of our choosing
        const unsigned hasSource = source ? 1 : 0;
        const unsigned hasFolder = slash != std::string::npos ? 1 : 0;
        const unsigned links = Symlinks(place) ? 1 : 0;
        const unsigned hardLinks =
            TraitsOf(place).hardLinks && source && source->place.elsewhere == place.elsewhere ? 1 : 0;
        const AtTarget what = random_.Weighted<AtTarget>({{AtTarget::OwnFile, 28},
                                                          {AtTarget::EarlierCopy, 16 * hasSource},
                                                          {AtTarget::LookAlike, 8 * hasSource},
                                                          {AtTarget::LinkToSource, 10 * links * hasSource},
                                                          {AtTarget::LinkAway, 8 * links},
                                                          {AtTarget::HardLinkToSource, 8 * hardLinks},
                                                          {AtTarget::Folder, 6},
                                                          {AtTarget::LinkOnTheWay, 10 * links * hasFolder},
                                                          {AtTarget::FolderInOtherCase, 6 * hasFolder}});
        if (what == AtTarget::LinkOnTheWay) {
            if (plan_.Free(firstLevel) && plan_.MakeParents(firstLevel)) {
                const Place aside{place.elsewhere, "aside/" + relative.substr(0, slash)};
                if (plan_.Free(aside) && plan_.MakeParents(aside))
                    plan_.Add(DiskEntry::Folder(aside));
                AddLink(firstLevel, aside);
            }
            return;
        }
        if (what == AtTarget::FolderInOtherCase) {
            const Place other = Child(*destinationFolder_, OtherCase(relative.substr(0, slash)));
            if (plan_.Free(other) && plan_.MakeParents(other))
                plan_.Add(DiskEntry::Folder(other));
            return;
        }
        if (!plan_.Free(place) || !plan_.MakeParents(place))
            return;
        switch (what) {
        case AtTarget::OwnFile:
            AddFile(place);
            return;
        case AtTarget::EarlierCopy:
            plan_.Add(DiskEntry::File(place, source->content, source->modified));
            return;
        case AtTarget::LookAlike: {
            std::string content = source->content;
            for (char& ch : content)
                ch = ch == 'x' ? 'y' : 'x';
            plan_.Add(DiskEntry::File(place, content, source->modified));
            return;
        }
        case AtTarget::LinkToSource:
            AddLink(place, source->place);
            return;
        case AtTarget::LinkAway:
            if (random_.Percent(50)) {
                const Place outside{false, "outside/target"};
                if (plan_.Free(outside) && plan_.MakeParents(outside))
                    AddFile(outside);
                AddLink(place, outside);
            } else {
                plan_.Add(DiskEntry::Symlink(place, "gone-target"));
            }
            return;
        case AtTarget::HardLinkToSource:
            plan_.Add(DiskEntry::HardLink(place, source->place.path));
            return;
        case AtTarget::Folder:
            plan_.Add(DiskEntry::Folder(place));
            return;
        case AtTarget::LinkOnTheWay:
        case AtTarget::FolderInOtherCase:
            return; // made above, before the target's own place
        }
    }

    RandomChoices random_;
    FileSystemTraits root_;
    std::optional<FileSystemTraits> elsewhere_;
    DiskPlan plan_;
    Layout layout_;
    size_t filesMade_ = 0;
    std::map<std::string, std::optional<Place>> folders_; // by the project's text, slashes
    std::map<std::string, Place> sources_;                // by the project's text, normal
    std::vector<std::string> sourceTexts_;                // below the project folder, normal
    std::optional<Place> destinationFolder_;              // where the chosen folder's targets are
};

} // namespace

Layout GenerateLayout(uint64_t seed, const FileSystemTraits& root, const std::optional<FileSystemTraits>& elsewhere)
{
    return LayoutGenerator(seed, root, elsewhere).Generate();
}

} // namespace tarnwick::layouts

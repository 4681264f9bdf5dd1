/*
 * Keeps a run from overwriting its own inputs or writing two results to one place.
 * CheckOutputNames judges the names as text, while CheckOutputIdentities asks the file system what
 * each name leads to: Identify sorts it into a stream, an existing file or a new one, and
 * SameTarget compares two such identities. Figures get a further check by pattern, as their names
 * are not listed on the command line. The checks open nothing for writing, and their messages say
 * that nothing was written, so they have to run before any output is opened.
 */
#include "cli/cli_outputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <vector>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace fs = std::filesystem;

namespace {

struct Named {
    std::string option, name;
    int position; // on the command line, for the order of the message
};

// The results in the order the command line gave them (with the options
// given an empty name when withEmpty).
std::vector<Named> Outputs(const CliOptions& o, bool withEmpty = false)
{
    // A result option missing from this table escapes every check of this file that goes through
    // Outputs: empty name, clash with an input and clash with another result.
    const std::pair<const char*, const std::string*> all[] = {
        {"--report", &o.report},
        {"--json", &o.json},
        {"--save-consensus", &o.saveConsensus},
        {"--save-aligned", &o.saveAligned},
        {"--save-weights", &o.saveWeights},
        {"--save-pw-sd", &o.savePwSd},
        {"--save-vectors1", &o.saveVectors1},
        {"--save-vectors2", &o.saveVectors2},
        {"--save-scores1", &o.saveScores1},
        {"--save-scores2", &o.saveScores2},
        {"--save-predicted", &o.savePredicted},
        {"--save-predicted1", &o.savePredicted1},
    };
    std::vector<Named> out;
    for (const auto& [option, name] : all) {
        auto at = o.optionPosition.find(option);
        // An empty name normally means not given. With withEmpty it is kept if the option was on
        // the line, which lets CheckOutputNames refuse --json "" instead of dropping the result
        // silently.
        if (!name->empty() || (withEmpty && at != o.optionPosition.end()))
            out.push_back({option, *name, at == o.optionPosition.end() ? 0 : at->second});
    }
    // Messages can then name the earlier option first: with --json a --report b the positions are
    // 0 and 2, so --json leads although the table lists --report first. Equal positions keep the
    // order of the table.
    std::stable_sort(out.begin(), out.end(), [](const Named& a, const Named& b) { return a.position < b.position; });
    return out;
}

// role is the wording used for the input in the message of IsInput.
struct Input {
    std::string option, name, role;
};

std::vector<Input> Inputs(const CliOptions& o)
{
    std::vector<Input> in;
    auto add = [&](const char* option, const std::string& name, const char* role) {
        if (!name.empty())
            in.push_back({option, name, role});
    };
    add("--variables", o.variables, "variables file");
    add("--data1", o.data1, "data file");
    add("--data", o.data, "data file");
    add("--links1", o.links1, "links file");
    add("--links", o.links, "links file");
    add("--partition-file", o.partitionFile, "partition file");
    add("--groups", o.groups, "groups file");
    return in;
}

// What a name leads to.
struct Identity {
    enum Kind { None, Null, Stream, Existing, New } kind = None;
    // Device and inode together identify a file whatever path led to it. Both stay 0 when nothing
    // could be read, and SameTarget does not accept that pair as a match.
    dev_t dev = 0;
    ino_t ino = 0;
    int descriptor = -1;     // Stream
    bool null = false;       // Stream: it leads to /dev/null
    bool terminal = false;   // a character device (a terminal): no file an input could be
    std::string folder;      // New: the folder's identity ("dev:ino" or its resolved path)
    std::string name;        // New: the name in that folder
};

bool IsNullDevice(const struct stat& st)
{
    struct stat null {};
    // Compares the device the node stands for (st_rdev), not the node's own inode, so a second
    // node for the null device is recognised too.
    return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && st.st_rdev == null.st_rdev;
}

std::string FolderKey(const fs::path& folder)
{
    struct stat st {};
    // A folder that exists is known by device and inode, so "out" and "./out" give one key. An
    // empty path is the parent of a bare file name and means the current folder.
    if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0)
        return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    std::error_code ec;
    // For a folder that does not exist yet, the resolved path has to serve. The prefix keeps such
    // a key from ever equalling a "dev:ino" one.
    return "path:" + fs::weakly_canonical(fs::absolute(folder, ec), ec).lexically_normal().string();
}

// The descriptor "-", /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N names, following symbolic links one step at a time.
int StreamDescriptor(const std::string& fileName)
{
    if (fileName == "-")
        return STDOUT_FILENO;
    fs::path p(fileName);
    // Each name is tested before its link is followed. Resolving everything at once would run
    // through /dev/stdout to the file or terminal behind it and lose the fact that a descriptor
    // was named. The limit of 40 ends a circle of links.
    for (int hop = 0; hop < 40; ++hop) {
        const std::string s = p.lexically_normal().string();
        if (s == "/dev/stdout")
            return STDOUT_FILENO;
        if (s == "/dev/stderr")
            return STDERR_FILENO;
        // At most nine digits are accepted, so the largest number, 999999999, still fits an int
        // and std::stoi cannot overflow.
        for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"})
            if (s.size() > prefix.size() && s.size() <= prefix.size() + 9 && s.starts_with(prefix) &&
                std::all_of(s.begin() + static_cast<std::ptrdiff_t>(prefix.size()), s.end(),
                            [](char c) { return c >= '0' && c <= '9'; }))
                return std::stoi(s.substr(prefix.size()));
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return -1;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), link, sizeof link);
        // readlink adds no terminating zero and cuts a long target without an error, so a result
        // that fills the buffer is treated as unusable.
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link)
            return -1;
        const fs::path next(std::string(link, static_cast<std::size_t>(n)));
        // A relative target counts from the folder of the link, not from the current one: /tmp/out
        // pointing to ../dev/stdout becomes /tmp/../dev/stdout, which the next round normalises to
        // /dev/stdout.
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return -1;
}

Identity Identify(const std::string& fileName)
{
    Identity id;
    struct stat st {};
    // Has to come before stat, which follows links and would report the file behind /dev/stdout as
    // an ordinary existing one.
    const int fd = StreamDescriptor(fileName);
    if (fd >= 0) {
        id.kind = Identity::Stream;
        id.descriptor = fd;
        // On a descriptor that is not open this fails, and the identity is left with its number
        // alone.
        if (::fstat(fd, &st) == 0) {
            id.null = IsNullDevice(st);
            id.terminal = S_ISCHR(st.st_mode);
            id.dev = st.st_dev;
            id.ino = st.st_ino;
        }
        return id;
    }
    // stat follows symbolic links, and hard links share an inode, so each name of one file ends in
    // the same device and inode.
    if (::stat(fileName.c_str(), &st) == 0) {
        id.kind = IsNullDevice(st) ? Identity::Null : Identity::Existing;
        id.terminal = S_ISCHR(st.st_mode);
        id.dev = st.st_dev;
        id.ino = st.st_ino;
        return id;
    }
    // A new file, or a link to one: where the writer would create it.
    std::error_code ec;
    fs::path target(fileName);
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    // A path that ends in a slash names no file; its kind stays None, which SameTarget matches
    // with nothing.
    if (!target.has_filename())
        return id;
    id.kind = Identity::New;
    id.folder = FolderKey(target.parent_path());
    id.name = target.filename().string();
    return id;
}

bool SameTarget(const Identity& a, const Identity& b)
{
    // Nothing can be lost in the null device, so several results may go there and none of them
    // clashes.
    if (a.kind == Identity::None || b.kind == Identity::None || a.kind == Identity::Null || b.kind == Identity::Null)
        return false;
    // One stream named twice, whatever it leads to.
    if (a.kind == Identity::Stream && b.kind == Identity::Stream && a.descriptor == b.descriptor)
        return true;
    // Comes after the test for one descriptor: two results on the same stream are refused even
    // when it leads to /dev/null, while different streams leading there are not.
    if (a.null || b.null)
        return false;
    // A new file can only equal another new one, as anything that exists has been given a
    // different kind.
    if (a.kind == Identity::New || b.kind == Identity::New)
        return a.kind == b.kind && a.folder == b.folder && a.name == b.name;
    // Also joins a stream with a file: after a shell redirection to out.txt, --report - and --json
    // out.txt share an inode and are refused. Without the test for zero, two closed descriptors
    // would both be 0:0 and seem to be one file.
    return (a.dev != 0 || a.ino != 0) && a.dev == b.dev && a.ino == b.ino;
}

// Whether --figures can write a file of this name: consensus*,
// correlation-pls*, ordination-*, pls<D>-* with the figure format's extension.
bool FigureName(const std::string& name, const std::string& format)
{
    std::string lower = name;
    // Upper case counts as well, since Consensus.SVG and consensus.svg are one file in a folder
    // that ignores case. The cast is needed because tolower is undefined for negative values.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.ends_with("." + format))
        return false;
    if (lower.starts_with("consensus") || lower.starts_with("correlation-pls") || lower.starts_with("ordination-"))
        return true;
    if (!lower.starts_with("pls"))
        return false;
    std::size_t i = 3;
    while (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i])))
        ++i;
    // At least one digit and then a dash are required: in "pls12-a.svg" i stops at 5, on the dash,
    // and the name matches; in "pls-a.svg" it stays at 3 and does not.
    return i > 3 && i < lower.size() && lower[i] == '-';
}

// The folder and name under which a file lies, links followed.
std::optional<std::pair<std::string, std::string>> Location(const std::string& fileName)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fileName, ec), ec);
    // A path that cannot be resolved yields no location, and inFigures then treats it as lying
    // outside the figures' folder.
    if (ec || !p.has_filename())
        return std::nullopt;
    return std::make_pair(FolderKey(p.parent_path()), p.filename().string());
}

[[noreturn]] void IsInput(const std::string& name, const std::string& option, const Input& input)
{
    throw UsageError("Output file " + name + " (" + option + ") is the " + input.role + " of this analysis (" +
                     input.option + "); nothing was written.");
}

[[noreturn]] void Twice(const std::string& name, const std::string& first, const std::string& second)
{
    throw UsageError("Output file " + name + " is named by " + first + " and by " + second +
                     "; nothing was written.");
}

} // namespace

std::string LowerExtension(const std::string& fileName)
{
    std::string ext = fs::path(fileName).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The dot is part of the result: "Scores.CSV" gives ".csv", and a name without an extension
    // gives an empty string, which is in none of the lists of CheckOutputNames.
    return ext;
}

void CheckOutputNames(const CliOptions& o)
{
    // Empty names must be dealt with first, because the loop over the forms below skips them as
    // not given.
    for (const Named& out : Outputs(o, true))
        if (out.name.empty())
            throw UsageError(out.option + ": empty file name");
    // extensions is what a name is compared with, in lower case and with the dot; listed is the
    // same set as worded for the message, so the two must be changed together.
    struct Form {
        const std::string* name;
        const char* option;
        std::vector<std::string> extensions;
        const char* listed;
    };
    const std::vector<std::string> matrix = {".qmt", ".m", ".csv"};
    const Form forms[] = {
        {&o.saveConsensus, "--save-consensus", {".zel", ".qmt", ".m"}, ".zel, .qmt or .m"},
        {&o.saveAligned, "--save-aligned", {".zel", ".qmt", ".m", ".cvs"}, ".zel, .qmt, .m or .cvs"},
        {&o.saveWeights, "--save-weights", matrix, ".qmt, .m or .csv"},
        {&o.savePwSd, "--save-pw-sd", matrix, ".qmt, .m or .csv"},
        {&o.saveVectors1, "--save-vectors1", matrix, ".qmt, .m or .csv"},
        {&o.saveVectors2, "--save-vectors2", matrix, ".qmt, .m or .csv"},
        {&o.saveScores1, "--save-scores1", matrix, ".qmt, .m or .csv"},
        {&o.saveScores2, "--save-scores2", matrix, ".qmt, .m or .csv"},
    };
    for (const Form& f : forms) {
        if (f.name->empty())
            continue;
        const std::string ext = LowerExtension(*f.name);
        if (std::find(f.extensions.begin(), f.extensions.end(), ext) == f.extensions.end())
            throw UsageError(std::string(f.option) + " writes a " + f.listed + " file, not '" + *f.name + "'");
    }
}

bool JsonToStandardOutput(const CliOptions& o)
{
    // Goes by descriptor, so "-", /dev/stdout, /dev/fd/1 and a symbolic link to one of them all
    // count.
    return !o.json.empty() && StreamDescriptor(o.json) == STDOUT_FILENO;
}

void CheckOutputIdentities(const CliOptions& o)
{
    // outputs and outputIds, like inputs and inputIds, run in parallel: the loops below use one
    // index for the name and its identity.
    const std::vector<Named> outputs = Outputs(o);
    const std::vector<Input> inputs = Inputs(o);
    std::vector<Identity> inputIds;
    for (const Input& in : inputs)
        inputIds.push_back(Identify(in.name));
    std::vector<Identity> outputIds;
    for (const Named& out : outputs)
        outputIds.push_back(Identify(out.name));

    // A terminal read and written (standard input and output on one) is no
    // file to lose.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t k = 0; k < inputs.size(); ++k)
            if (!outputIds[i].terminal && !inputIds[k].terminal && SameTarget(outputIds[i], inputIds[k]))
                IsInput(outputs[i].name, outputs[i].option, inputs[k]);
    // Each pair is looked at once. As outputs is in command-line order, i is the earlier option
    // and is named first.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (std::size_t j = i + 1; j < outputs.size(); ++j)
            if (SameTarget(outputIds[i], outputIds[j]))
                Twice(outputs[i].name, outputs[i].option, outputs[j].option);

    if (o.figuresDir.empty())
        return;
    // The figures: every name they can take in their folder.
    const std::string format = o.figureFormat;
    const std::string folder = FolderKey(fs::path(o.figuresDir));
    // Goes by pattern, before it is known which figures will be drawn: with --figures out and the
    // format svg, --report out/consensus.svg is refused even if no such figure would come about.
    auto inFigures = [&](const std::string& fileName) {
        const auto at = Location(fileName);
        return at && at->first == folder && FigureName(at->second, format);
    };
    auto figurePosition = o.optionPosition.find("--figures");
    const int figuresAt = figurePosition == o.optionPosition.end() ? 0 : figurePosition->second;
    for (std::size_t k = 0; k < inputs.size(); ++k)
        if (inFigures(inputs[k].name))
            IsInput(inputs[k].name, "--figures", inputs[k]);
    // Streams and the null device are left out, as a figure saved in the folder does not replace
    // what is written to them.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputIds[i].kind != Identity::Stream && outputIds[i].kind != Identity::Null && inFigures(outputs[i].name)) {
            // Keeps the order of the command line in the message, with --figures on whichever side
            // it was given.
            if (outputs[i].position < figuresAt)
                Twice(outputs[i].name, outputs[i].option, "--figures");
            Twice(outputs[i].name, "--figures", outputs[i].option);
        }
    // A figure name in the folder that already leads to an input or a result
    // (a symbolic or hard link): writing the figure would replace that file.
    std::error_code ec;
    // The calls with ec do not throw: a folder that is missing or cannot be read sets it, and the
    // loop ends without an error.
    for (fs::directory_iterator it(o.figuresDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!FigureName(name, format))
            continue;
        const Identity figure = Identify(it->path().string());
        // Only a name that leads to a present file can share an inode with an input or a result. A
        // consensus.svg left by an earlier run gets past this line but matches none of them, so it
        // does not stop the run.
        if (figure.kind != Identity::Existing)
            continue;
        for (std::size_t k = 0; k < inputs.size(); ++k)
            if (SameTarget(figure, inputIds[k]))
                IsInput(it->path().string(), "--figures", inputs[k]);
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (SameTarget(figure, outputIds[i]))
                Twice(it->path().string(), "--figures", outputs[i].option);
    }
}

} // namespace korvane

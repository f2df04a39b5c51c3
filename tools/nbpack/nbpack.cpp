// nbpack: makes, lists and unpacks the engine's packed archives.
//
//   nbpack create [-C DIR] OUT.nbp FILE...   pack files and folders; member
//                                            names are the paths relative to DIR
//   nbpack list ARCHIVE                      one line per member: size, name
//                                            (control characters as \xNN)
//   nbpack extract ARCHIVE DIR               write every member below DIR

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <vector>

#include "nblib/files/dirsearch.h"
#include "nblib/files/flatfile.h"

namespace {

int Usage()
{
    fprintf(stderr,
            "usage: nbpack create [-C DIR] OUT.nbp FILE...\n"
            "       nbpack list ARCHIVE\n"
            "       nbpack extract ARCHIVE DIR\n");
    return 2;
}

bool IsFolder(str const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

str JoinPath(str const& folder, str const& name)
{
    // An empty or "." folder gives the bare name, so members packed from "." get no "./" prefix;
    // JoinPath("a/", "b") and JoinPath("a", "b") both give "a/b".
    if (folder.length() == 0 || folder == str("."))
        return name;
    if (folder[folder.length() - 1] == '/')
        return folder + name;
    return folder + str("/") + name;
}

// Drops "./" steps and trailing '/' so that "./a//b/" names the member a/b.
str CleanName(str const& name)
{
    str out;
    unsigned int length = name.length();
    unsigned int start = 0;
    // Using <= lets the part after the last slash be read too. Tracing "./a//b/": "." is skipped,
    // "a" is kept, the empty part is skipped, "b" makes "a/b", and the final empty part at start 7
    // is dropped, giving "a/b".
    while (start <= length) {
        unsigned int slash = name.find('/', 0, start);
        if (slash == str::npos)
            slash = length;
        str part = name.substr(start, int(slash - start));
        if (part.length() > 0 && !(part == str(".")))
            out = out.length() > 0 ? out + str("/") + part : part;
        start = slash + 1;
    }
    return out;
}

// Adds a file, or every file below a folder in name order.
bool Collect(str const& base, str const& name, std::vector<TFlatFileSource>* sources)
{
    // The name stays relative to base and becomes the member name, while path is what is read from
    // disk.
    str path = JoinPath(base, name);
    if (!IsFolder(path)) {
        sources->push_back(TFlatFileSource{CleanName(name), path});
        return true;
    }
    TDirectorySearch search(path.c_str());
    if (!search.IsOpen()) {
        fprintf(stderr, "nbpack: cannot read the folder %s\n", path.c_str());
        return false;
    }
    std::vector<str> entries;
    str entry;
    bool isFolder;
    while (search.GetNextFile(&entry, &isFolder)) {
        // ".svn" entries are left out at every level, whether they are files or folders.
        if (!(entry == str(".svn")))
            entries.push_back(entry);
    }
    // Sorting makes the archive order the same on every run, whatever order the folder search
    // returns.
    std::sort(entries.begin(), entries.end());
    for (str const& e : entries) {
        // Base is passed on unchanged, so nested members keep names relative to the -C folder.
        if (!Collect(base, JoinPath(name, e), sources))
            return false;
    }
    return true;
}

int Create(int argc, char** argv)
{
    str base;
    str out;
    std::vector<str> files;
    // -C may appear anywhere and a later one replaces an earlier one. The first other argument is
    // the output and the rest are inputs.
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "-C") == 0) {
            if (++i == argc)
                return Usage();
            base = str(argv[i]);
        } else if (out.length() == 0) {
            out = str(argv[i]);
        } else {
            files.push_back(str(argv[i]));
        }
    }
    if (out.length() == 0 || files.empty())
        return Usage();
    std::vector<TFlatFileSource> sources;
    for (str const& f : files) {
        if (!Collect(base, f, &sources))
            return 1;
    }
    // Duplicates are found on downcased names, so "A.txt" and "a.txt" are rejected as the same
    // member.
    std::set<str> seen;
    for (TFlatFileSource const& s : sources) {
        str lower = s.name;
        lower.downcase();
        // Each name is checked for safety before the duplicate test. The first failure stops the
        // run with status 1 before anything is written.
        if (!nbIsSafeMemberName(s.name.c_str())) {
            fprintf(stderr, "nbpack: %s cannot be a member name\n", nbPrintableMemberName(s.name.c_str()).c_str());
            return 1;
        }
        if (!seen.insert(lower).second) {
            fprintf(stderr, "nbpack: %s is given twice\n", s.name.c_str());
            return 1;
        }
    }
    str error;
    if (!nbWriteFlatFile(out, sources, &error)) {
        fprintf(stderr, "nbpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

bool OpenArchive(char const* path, TFile* archive, std::vector<TFlatFileEntry>* entries)
{
    if (!archive->Open(str("::") + str(path), kFileRead)) {
        fprintf(stderr, "nbpack: cannot open %s\n", path);
        return false;
    }
    str error;
    if (!nbReadFlatFileIndex(*archive, entries, &error)) {
        fprintf(stderr, "nbpack: %s: %s\n", path, error.c_str());
        return false;
    }
    return true;
}

int List(char const* path)
{
    TFile archive;
    std::vector<TFlatFileEntry> entries;
    if (!OpenArchive(path, &archive, &entries))
        return 1;
    // Each line holds the size right-aligned in 10 columns, then the stored name in printable
    // form.
    for (TFlatFileEntry const& e : entries)
        printf("%10ld  %s\n", e.size, nbPrintableMemberName(e.stored).c_str());
    return 0;
}

bool MakeParents(str const& path)
{
    // The search starts at index 1 so an absolute path never tries mkdir on an empty string. For
    // "out/a/f", this creates "out" and then "out/a", but never "f".
    unsigned int slash = path.find('/', 0, 1);
    while (slash != str::npos) {
        str folder = path.substr(0, int(slash));
        // EEXIST is accepted, so folders that already exist, or were made for earlier members, are
        // not an error.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        slash = path.find('/', 0, slash + 1);
    }
    return true;
}

bool ExtractOne(TFile& archive, TFlatFileEntry const& e, str const& target)
{
    // One extra byte keeps data() valid for a zero-size member. The vector is then cut back to the
    // count actually read.
    std::vector<unsigned char> bytes(size_t(e.size) + 1);  // never empty
    archive.Seek(e.offset, kSeekStart);
    bytes.resize(archive.Read(bytes.data(), size_t(e.size)));
    if (bytes.size() != size_t(e.size)) {
        fprintf(stderr, "nbpack: %s: short read\n", e.name.c_str());
        return false;
    }
    FILE* f = MakeParents(target) ? fopen(target.c_str(), "wb") : nullptr;
    bool ok = f && (bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    // The fclose result is counted, so a write error that only shows up when the buffer is flushed
    // still fails the member.
    if (f)
        ok = fclose(f) == 0 && ok;
    if (!ok)
        fprintf(stderr, "nbpack: cannot write %s\n", target.c_str());
    return ok;
}

int Extract(char const* path, char const* folder)
{
    TFile archive;
    std::vector<TFlatFileEntry> entries;
    if (!OpenArchive(path, &archive, &entries))
        return 1;
    int result = 0;
    // A refused or failed member sets status 1 but does not stop the others from being extracted.
    for (TFlatFileEntry const& e : entries) {
        if (!nbIsSafeMemberName(e.stored)) {
            fprintf(stderr, "nbpack: member name %s refused\n", nbPrintableMemberName(e.stored).c_str());
            result = 1;
            continue;
        }
        if (!ExtractOne(archive, e, JoinPath(str(folder), e.name) ))
            result = 1;
    }
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    // create takes any number of arguments after the subcommand; list and extract need an exact
    // count, or the usage text is shown.
    if (strcmp(argv[1], "create") == 0)
        return Create(argc - 2, argv + 2);
    if (strcmp(argv[1], "list") == 0 && argc == 3)
        return List(argv[2]);
    if (strcmp(argv[1], "extract") == 0 && argc == 4)
        return Extract(argv[2], argv[3]);
    return Usage();
}

// anmtool: packs frame images into an animation sheet and its description,
// and lists descriptions as the engine reads them. The usage text below
// says what each option means (`anmtool --help').

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nblib/files/file.h"
#include "nblib/files/zxml.h"
#include "tools/anmtool/anmwrite.h"
#include "tools/zxml/wholefile.h"

namespace {

// Printed to stdout for --help, and to stderr by Usage on any misuse.
char const kUsage[] =
    "usage: anmtool pack -o OUT [global options] FRAME.png [frame options] [FRAME.png [frame options]]...\n"
    "       anmtool list FILE\n"
    "       anmtool --help\n"
    "pack writes the description OUT and the sheet of the frames beside it.\n"
    "Global options, before the first frame:\n"
    "  --format anm1|anm2|xml|zxml  the description's form (default: anm2 for\n"
    "                               \".anm\", xml otherwise; zxml is packed XML)\n"
    "  --sheet NAME       the sheet's file name, in OUT's folder (default: OUT's\n"
    "                     name with \".png\")\n"
    "  --mask NAME        also write the frames' alpha as a mask image of that\n"
    "                     name; the sheet is then opaque\n"
    "  --sequence NAME    the animation's sequence name\n"
    "  --source TEXT      the source recorded in the description (default anmtool)\n"
    "  --origin X,Y       the animation's registration point\n"
    "  --script FILE      the frame script (default: every frame for 60 ms)\n"
    "  --columns N        frames in a row of the sheet (default: a square)\n"
    "  --padding N        transparent pixels around each frame, 0 to 64\n"
    "                     (default 1)\n"
    "Frame options, after the frame they describe:\n"
    "  --reg X,Y          the frame's registration point, from its top-left\n"
    "                     corner (default: its centre)\n"
    "  --alpha A          the frame's opacity, 0 to 1 (not in anm1)\n"
    "  --name NAME        the frame's name\n"
    "  --xform a,b,c,d,tx,ty  the frame's transform, rows (a b) (c d) (tx ty);\n"
    "                     missing numbers are 0\n"
    "  --anchor NAME,X,Y  a named point of the frame (repeatable)\n"
    "pack warns when the frames differ in size or frame 0 is wholly\n"
    "transparent.\n"
    "list prints a description as the engine reads it and fails on a file the\n"
    "engine refuses.\n";

// Returns 2, the exit status this tool gives every command-line error, as opposed to 1 for a file
// that cannot be read or written.
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Comma-separated numbers; false when a part is not a number or there are
// more than max of them.
bool Numbers(char const* text, size_t min, size_t max, std::vector<double>* out)
{
    // Each part is parsed with strtod and must be used up completely. An empty part, trailing
    // text, or an infinite or NaN value fails, so "1,,2" and "1," are refused. The count is
    // checked against min only once all parts parse.
    out->clear();
    std::string s(text);
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        std::string part = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        double v = std::strtod(part.c_str(), &end);
        if (part.empty() || *end != 0 || !std::isfinite(v))
            return false;
        out->push_back(v);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out->size() >= min && out->size() <= max;
}

// Needs exactly count numbers, each whole and within int range. So "3,4" passes for count 2, "1.5"
// fails, and "2e3" passes as 2000 because strtod accepts exponents.
bool Ints(char const* text, size_t count, std::vector<int>* out)
{
    std::vector<double> v;
    if (!Numbers(text, count, count, &v))
        return false;
    out->clear();
    for (double d : v) {
        if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
            return false;
        out->push_back(static_cast<int>(d));
    }
    return true;
}

// Keeps the trailing slash so a name can be appended directly: "out/walk.anm" gives "out/". A path
// without a slash gives an empty folder, so names are then used as they are.
std::string Folder(std::string const& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "out/walk.anm" gives "walk.anm"; a path without a slash is returned whole.
std::string BaseName(std::string const& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The options of one frame, gathered during parsing. hasReg tells an explicit --reg apart from the
// centre default applied after packing, and frame carries the name, alpha, transform and anchors
// that are copied into the packed description.
struct TFrameArgs {
    std::string file;
    bool hasReg = false;
    int regX = 0, regY = 0;
    TAnimFrame frame;
};

// Parses the arguments, picks the format and sheet name, reads every frame image, packs the sheet,
// and then writes the sheet, the optional mask and the description, in that order. It returns 0 on
// success, 1 on a read or write failure, and 2 on a usage error.
int Pack(int argc, char** argv)
{
    std::string out, format, sheetName, maskName, scriptFile;
    TAnimationDesc desc;
    desc.mSource = "anmtool";
    int columns = 0, padding = 1;
    std::vector<TFrameArgs> frames;
    std::vector<int> ints;
    std::vector<double> nums;

    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        // v is "" when no argument follows, so bad() can still print both parts.
        char const* v = hasValue ? argv[i + 1] : "";
        auto bad = [&](char const* what) {
            std::fprintf(stderr, "anmtool: %s %s: %s\n", a.c_str(), v, what);
            return 2;
        };
        // Any word not starting with "--", apart from "-o", is taken as a frame file; a
        // single-dash word such as "-x" is therefore a file name.
        if (a.rfind("--", 0) != 0 && a != "-o") {
            TFrameArgs f;
            f.file = a;
            frames.push_back(f);
            continue;
        }
        if (!hasValue)
            return bad("needs a value");
        // The value argument is consumed here, so the loop resumes after it.
        ++i;
        // last stays null until the first frame file is seen. That decides whether an option
        // counts as global or as a frame option, and "-o" after a frame is refused as a global
        // option.
        TFrameArgs* last = frames.empty() ? nullptr : &frames.back();
        bool frameOption = a == "--reg" || a == "--alpha" || a == "--name" || a == "--xform" || a == "--anchor";
        if (frameOption && !last)
            return bad("comes after the frame it describes");
        if (!frameOption && last)
            return bad("belongs before the first frame");
        if (a == "-o") {
            out = v;
        } else if (a == "--format") {
            format = v;
        } else if (a == "--sheet") {
            sheetName = v;
        } else if (a == "--mask") {
            maskName = v;
        } else if (a == "--sequence") {
            desc.mSequenceName = v;
        } else if (a == "--source") {
            desc.mSource = v;
        } else if (a == "--origin") {
            if (!Ints(v, 2, &ints))
                return bad("expected X,Y");
            desc.mRegX = ints[0];
            desc.mRegY = ints[1];
        } else if (a == "--script") {
            scriptFile = v;
        } else if (a == "--columns") {
            // Columns must be at least 1; 0 is kept internally to mean a square layout.
            if (!Ints(v, 1, &ints) || ints[0] < 1)
                return bad("expected a count");
            columns = ints[0];
        } else if (a == "--padding") {
            if (!Ints(v, 1, &ints) || ints[0] < 0 || ints[0] > 64)
                return bad("expected 0 to 64");
            padding = ints[0];
        } else if (a == "--reg") {
            if (!Ints(v, 2, &ints))
                return bad("expected X,Y");
            last->hasReg = true;
            last->regX = ints[0];
            last->regY = ints[1];
        } else if (a == "--alpha") {
            if (!Numbers(v, 1, 1, &nums))
                return bad("expected a number");
            last->frame.mAlpha = static_cast<float>(nums[0]);
        } else if (a == "--name") {
            last->frame.mName = v;
        } else if (a == "--xform") {
            // One to six numbers, with the rest set to 0: "1,0,0,1" gives 1 0 0 1 0 0.
            if (!Numbers(v, 1, 6, &nums))
                return bad("expected one to six numbers");
            for (int k = 0; k < 6; ++k)
                last->frame.mXform[k] = k < static_cast<int>(nums.size()) ? static_cast<float>(nums[k]) : 0.0f;
        } else if (a == "--anchor") {
            // The name ends at the first comma, so it cannot contain one: "tip,3,4" gives the name
            // tip at 3,4.
            std::string s = v;
            size_t comma = s.find(',');
            if (comma == std::string::npos || !Ints(s.c_str() + comma + 1, 2, &ints))
                return bad("expected NAME,X,Y");
            TAnimAnchor anchor;
            anchor.mName = str(s.substr(0, comma).c_str());
            anchor.mX = ints[0];
            anchor.mY = ints[1];
            last->frame.mAnchors.push_back(anchor);
        } else {
            return bad("unknown option");
        }
    }
    // Without -o or without at least one frame there is nothing to pack.
    if (out.empty() || frames.empty())
        return Usage();

    // The extension test uses a lowercased copy, so "WALK.ANM" also defaults to anm2; the output
    // path itself is used unchanged.
    std::string lowerOut = out;
    for (char& c : lowerOut)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (format.empty())
        format = lowerOut.size() >= 4 && lowerOut.compare(lowerOut.size() - 4, 4, ".anm") == 0 ? "anm2" : "xml";
    if (format != "anm1" && format != "anm2" && format != "xml" && format != "zxml") {
        std::fprintf(stderr, "anmtool: unknown format %s\n", format.c_str());
        return 2;
    }
    // The default sheet name swaps the last extension of OUT's base name for .png: "out/walk.anm"
    // gives "walk.png", and "walk" gives "walk.png".
    if (sheetName.empty()) {
        std::string base = BaseName(out);
        size_t dot = base.find_last_of('.');
        sheetName = (dot == std::string::npos ? base : base.substr(0, dot)) + ".png";
    }
    // The engine refuses names that leave the description's folder.
    for (std::string const* name : {&sheetName, &maskName}) {
        // A colon is refused as well, on top of what nbIsContainedName rejects.
        if (!nbIsContainedName(str(name->c_str())) || name->find(':') != std::string::npos) {
            std::fprintf(stderr, "anmtool: %s is not a name inside the description's folder\n", name->c_str());
            return 2;
        }
    }

    // Every frame is read and checked before anything is written, so an unreadable frame (status
    // 1) or a frame alpha asked of anm1 (status 2) leaves no output behind.
    std::vector<TToolImage> images(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!nbToolReadPng(frames[i].file.c_str(), &images[i]))
            return 1;
        if (format == "anm1" && frames[i].frame.mAlpha != 1.0f) {
            std::fprintf(stderr, "anmtool: %s: version 1 files have no frame alpha\n", frames[i].file.c_str());
            return 2;
        }
    }
    // Frames of one animation are drawn at one point: a frame of another
    // size jumps, and the hit mask (frame 0's) no longer lies over it.
    for (size_t i = 1; i < frames.size(); ++i)
        if (images[i].width != images[0].width || images[i].height != images[0].height)
            std::fprintf(stderr,
                         "anmtool: warning: frame %zu (%s) is %dx%d, frame 0 is %dx%d: frames of one animation "
                         "should be one size\n",
                         i, frames[i].file.c_str(), images[i].width, images[i].height, images[0].width,
                         images[0].height);
    // Scans frame 0's alpha bytes, every fourth byte from index 3, and stops at the first one that
    // is not zero.
    bool seen = false;
    for (size_t p = 3; !images.empty() && p < images[0].rgba.size() && !seen; p += 4)
        seen = images[0].rgba[p] != 0;
    if (!images.empty() && !seen)
        std::fprintf(stderr,
                     "anmtool: warning: frame 0 (%s) is wholly transparent: as an item or an area it shows nothing, "
                     "and its hit mask (frame 0's alpha) takes no click\n",
                     frames[0].file.c_str());
    // The default is the ceiling of the square root of the frame count: 5 frames give 3 columns,
    // filling two rows.
    if (columns == 0)
        columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(frames.size()))));
    TToolImage sheet;
    // nbPackSheet sizes desc.mFrames to the frame count and fills each rectangle. The loop below
    // then lays the per-frame options over those entries.
    nbPackSheet(images, columns, padding, &sheet, &desc);
    for (size_t i = 0; i < frames.size(); ++i) {
        TAnimFrame& f = desc.mFrames[i];
        TFrameArgs const& a = frames[i];
        f.mName = a.frame.mName;
        f.mAlpha = a.frame.mAlpha;
        std::memcpy(f.mXform, a.frame.mXform, sizeof f.mXform);
        f.mAnchors = a.frame.mAnchors;
        // The default registration point is the centre, using integer division: a frame 31 wide
        // gets 15.
        f.mRegX = a.hasReg ? a.regX : f.mW / 2;
        f.mRegY = a.hasReg ? a.regY : f.mH / 2;
    }
    desc.mImageFile = str(sheetName.c_str());
    desc.mMaskFile = str(maskName.c_str());
    // The script file is read whole and null-terminated before becoming a str; a read failure
    // returns 1.
    if (!scriptFile.empty()) {
        std::vector<char> text;
        if (!nbToolReadFile(scriptFile.c_str(), &text))
            return 1;
        text.push_back(0);
        desc.mScript = str(text.data());
    }

    // Images are written into OUT's folder before the description. A failed description write
    // therefore still leaves the images on disk.
    std::string folder = Folder(out);
    bool ok;
    if (maskName.empty()) {
        ok = nbToolWritePng((folder + sheetName).c_str(), sheet);
    } else {
        // With a mask, the sheet is written opaque, as RGB without its alpha, and the mask is a
        // grey image of that alpha.
        ok = nbToolWritePng((folder + sheetName).c_str(), sheet, false, true) &&
             nbToolWritePng((folder + maskName).c_str(), sheet, true);
    }
    if (!ok)
        return 1;
    // anm1 and anm2 are the binary form in version 1 or 2. zxml packs the same text that xml would
    // write.
    if (format == "anm1" || format == "anm2") {
        std::vector<unsigned char> bytes = nbAnmBytes(desc, format == "anm1" ? 1 : 2);
        ok = nbToolWriteFile(out.c_str(), bytes.data(), bytes.size());
    } else {
        std::string text = nbAnimXmlText(desc);
        if (format == "zxml") {
            std::vector<char> packed;
            ok = nbZxmlPack(text.data(), text.size(), &packed) &&
                 nbToolWriteFile(out.c_str(), packed.data(), packed.size());
        } else {
            ok = nbToolWriteFile(out.c_str(), text.data(), text.size());
        }
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // --help is recognised only as the sole argument. pack takes everything after it, and list
    // needs exactly one file. Anything else prints usage and exits with 2.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "pack") == 0)
        return Pack(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
        TAnimationDesc desc;
        // nbToolReadAnimation prints its own reason first; this line adds the tool's verdict.
        if (!nbToolReadAnimation(argv[2], &desc)) {
            std::fprintf(stderr, "anmtool: %s is not an animation the engine reads\n", argv[2]);
            return 1;
        }
        std::fputs(nbAnimListing(desc).c_str(), stdout);
        return 0;
    }
    return Usage();
}

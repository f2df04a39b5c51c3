// Path moves: path files written here, read through the engine's files,
// and driven through their updates, malformed ones included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "framework/motion/instruction.h"
#include "framework/motion/transform.h"
#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/render/drawspec.h"

namespace {

// Each test gets its own temporary root holding assets/paths, which SetUp makes TFile's work
// directory and TearDown deletes, so tests do not share path files.
class PathTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = std::string(P_tmpdir) + "/nbpaths.XXXXXX";
        // mkdtemp fills in the six X characters in place, so it is given pattern's writable
        // buffer. If it fails, the ASSERT stops SetUp and the test body does not run.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        mkdir((mRoot + "/assets").c_str(), 0755);
        mkdir((mRoot + "/assets/paths").c_str(), 0755);
        // Write puts files under this root and returns names relative to its assets folder, so the
        // work directory must point here before any Write.
        TFile::mWorkDir = str(mRoot.c_str());
    }
    void TearDown() override
    {
        // The file system is shut down before its directory is deleted. The work directory and
        // config are reset so the next test starts without them.
        TFile::ShutDownFileSystem();
        TFile::mWorkDir = str();
        TConfig::Clear();
        // FTW_DEPTH visits each directory after its contents, so std::remove deletes the files
        // first and then the emptied directories. FTW_PHYS removes symbolic links instead of
        // following them, and 16 caps the descriptors nftw keeps open.
        nftw(mRoot.c_str(), [](char const* path, struct stat const*, int, struct FTW*) { return std::remove(path); },
             16, FTW_DEPTH | FTW_PHYS);
    }
    // Writes assets/paths/<name> and makes it visible as "paths/<name>".
    str Write(std::string const& name, std::string const& text)
    {
        FILE* f = std::fopen((mRoot + "/assets/paths/" + name).c_str(), "wb");
        // An ASSERT cannot be used in a function that returns str, so this uses EXPECT. If the
        // open fails, nothing is written but the name is still returned.
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        // Rescanning after every write lets the next TM_MovePath read a new file, or one rewritten
        // under the same name, as MalformedFilesEndCleanly does.
        TFile::ScanForResources();
        return str(("paths/" + name).c_str());
    }
    // The caller owns the returned path. The defaults give a 1000 ms absolute path from the file's
    // own first point, with no offset, easing or turning. rotate is passed ahead of offset in the
    // constructor call.
    static TM_MovePath* Path(str const& file, TVec2 start = TM_Instruction::ms_useCurrentTVec2, float offset = 0,
                             float smoothing = TM_Instruction::ms_none, bool absolute = true, bool rotate = false)
    {
        return new TM_MovePath(1000, file, start, rotate, offset, 0, smoothing, absolute);
    }
    // Updates every 10 ms from first to the end; every position must be a number.
    void RunToEnd(TM_MovePath& path, unsigned int first = 0, unsigned int limit = 5000)
    {
        // The loop stops at the first Update that returns false, or once elapsed passes limit. In
        // the second case elapsed is limit + 10, for example 5010 against 5000, and the check
        // after the loop fails. A failed ASSERT returns only from this helper.
        unsigned int elapsed = first;
        for (; elapsed <= limit && path.Update(elapsed); elapsed += 10) {
            TVec3 const p = target.GetXYZ();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << elapsed;
            ASSERT_TRUE(std::isfinite(target.GetZrotation())) << elapsed;
        }
        EXPECT_LE(elapsed, limit) << "the path never ended";
    }

    std::string mRoot;
    TDrawSpec spec;
    // Members are built in declaration order, so spec must come before the target that is
    // constructed over it.
    TM_Transform2D target{spec};
};

// Both segments are 10 long, so each takes half of the 1000 ms. At 250 the target is halfway along
// the first, (5, 0), and at 750 halfway along the second, (10, 5). z stays at the target's 1, not
// the points' 0.
TEST_F(PathTest, CountThreeGivesTwoSegmentsOfEqualLength)
{
    std::unique_ptr<TM_MovePath> path(Path(Write("three.txt", "3,\n0,0,\n10,0,\n10,10,\n")));
    ASSERT_EQ(path->GetPoints().size(), 3u);
    EXPECT_EQ(path->GetPoints()[2], TVec3(10, 10, 0));
    EXPECT_EQ(path->GetFractions(), (std::vector<double>{0, 0.5, 1}));

    path->Initialize(&target);
    struct Step {
        unsigned int elapsed;
        TVec3 at;
    };
    for (Step s : {Step{0, {0, 0, 1}}, Step{250, {5, 0, 1}}, Step{500, {10, 0, 1}}, Step{750, {10, 5, 1}}}) {
        EXPECT_TRUE(path->Update(s.elapsed));
        EXPECT_EQ(target.GetXYZ(), s.at) << s.elapsed;
    }
    EXPECT_FALSE(path->Update(1000));
    EXPECT_EQ(target.GetXYZ(), TVec3(10, 10, 1));
}

// How many points there are depends only on the x,y pairs after the count. A count of 5 with two
// pairs gives 2 points.
TEST_F(PathTest, TheCountIsOnlyAHint)
{
    std::unique_ptr<TM_MovePath> fewer(Path(Write("five.txt", "5,0,0,10,0,")));
    EXPECT_EQ(fewer->GetPoints().size(), 2u);
    // A count far beyond the points reserves nothing and reads what is there.
    std::unique_ptr<TM_MovePath> huge(Path(Write("huge.txt", "4000000000,1,2,3,4,")));
    EXPECT_EQ(huge->GetPoints().size(), 2u);
}

// The start (100, 100) moves every point by its difference from the first point (0, 0), so (10,
// 10) becomes (110, 110), and the run ends there.
TEST_F(PathTest, AStartShiftsThePath)
{
    std::unique_ptr<TM_MovePath> path(Path(Write("three.txt", "3,0,0,10,0,10,10,"), TVec2(100, 100)));
    ASSERT_EQ(path->GetPoints().size(), 3u);
    EXPECT_EQ(path->GetPoints()[0], TVec3(100, 100, 0));
    EXPECT_EQ(path->GetPoints()[1], TVec3(110, 100, 0));
    EXPECT_EQ(path->GetPoints()[2], TVec3(110, 110, 0));
    path->Initialize(&target);
    RunToEnd(*path);
    EXPECT_EQ(target.GetXYZ(), TVec3(110, 110, 1));
}

// Half the length, 10, is reached at the end of segment 0, so the run begins at (10, 0) with 500
// ms left. Update(250) is time 750, (10, 5), and Update(500) is the end.
TEST_F(PathTest, StartOffsetStartsPartWay)
{
    std::unique_ptr<TM_MovePath> path(Path(Write("three.txt", "3,0,0,10,0,10,10,"), TM_Instruction::ms_useCurrentTVec2,
                                           0.5f));
    EXPECT_EQ(path->GetStartSegment(), 0u);  // the walk reaches half the length at the end of segment 0
    path->Initialize(&target);
    EXPECT_TRUE(path->Update(0));  // time 500 of 1000
    EXPECT_EQ(target.GetXYZ(), TVec3(10, 0, 1));
    EXPECT_TRUE(path->Update(250));
    EXPECT_EQ(target.GetXYZ(), TVec3(10, 5, 1));
    EXPECT_FALSE(path->Update(500));
}

// With introOutro the fraction at 500 ms is 0.5, which is 10 along the 20-long path, at the file's
// corner (10, 0). Being relative, that change is added to (50, 50), and the rest brings the target
// to (60, 60).
TEST_F(PathTest, RelativePathAddsTheChangeOfPosition)
{
    std::unique_ptr<TM_MovePath> path(Path(Write("three.txt", "3,0,0,10,0,10,10,"), TM_Instruction::ms_useCurrentTVec2,
                                           0, TM_Instruction::ms_introOutro, false));
    target.SetXYZ(50, 50, 1);
    path->Initialize(&target);
    path->Update(500);
    EXPECT_NEAR(target.GetX(), 60, 1e-4);
    EXPECT_NEAR(target.GetY(), 50, 1e-4);
    RunToEnd(*path, 510);
    EXPECT_NEAR(target.GetX(), 60, 1e-4);
    EXPECT_NEAR(target.GetY(), 60, 1e-4);
    EXPECT_EQ(target.GetZ(), 1);
}

// The rotation is zeroed by hand after 100. The step at 500 then shows that a path keeps turning
// from wherever the target is: 0 + (π/2 − 0) / 10.
TEST_F(PathTest, RotationFollowsTheDirection)
{
    std::unique_ptr<TM_MovePath> path(Path(Write("line.txt", "2,0,0,0,100,"), TM_Instruction::ms_useCurrentTVec2, 0,
                                           TM_Instruction::ms_none, true, true));
    path->Initialize(&target);
    path->Update(0);  // faces the first segment: straight down, atan2(0, 100) = 0
    EXPECT_FLOAT_EQ(target.GetZrotation(), 1.5707964f);
    path->Update(100);
    target.SetZrotation(0);
    path->Update(500);  // a tenth of the way towards the direction of the step
    EXPECT_NEAR(target.GetZrotation(), 0.15707964f, 1e-6);
}

TEST_F(PathTest, MalformedFilesEndCleanly)
{
    struct Case {
        char const* name;
        char const* text;
        size_t points;
        TVec3 end;  // where the target is left, from (1, 2)
    };
    // Pairs are read after the count. An unpaired trailing value is dropped, abc reads as 0 and
    // gives (0, 5), and blank tokens are skipped. Pairs holding nan, inf or 1e999 are left out,
    // and in far away only (0, 0) is kept.
    Case const cases[] = {
        {"empty.txt", "", 0, {1, 2, 1}},
        {"count only.txt", "7,", 0, {1, 2, 1}},
        {"one pair.txt", "1,5,6,", 1, {5, 6, 1}},
        {"lone trailing x.txt", "3,0,0,10,0,10,", 2, {10, 0, 1}},
        {"no commas.txt", "3 0 0 10 0 10 10", 0, {1, 2, 1}},
        {"garbage reads 0.txt", "2,abc,5,10,xyz,", 2, {10, 0, 1}},
        {"all points equal.txt", "3,4,4,4,4,4,4,", 3, {4, 4, 1}},
        {"zero-length segments.txt", "4,0,0,0,0,10,0,10,0,", 4, {10, 0, 1}},
        {"not numbers.txt", "3,nan,0,inf,5,1e999,0,20,20,", 1, {20, 20, 1}},
        {"far away.txt", "2,3e38,0,-3e38,0,0,0,", 1, {0, 0, 1}},
        {"blank tokens.txt", ",,2,,0,0,, 5, 5,", 2, {5, 5, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is run with offsets including 7, -3 and NaN, and with three easings, turning
        // on. Every run must end on c.end, with no points leaving (1, 2) and a single point
        // becoming the end.
        for (float offset : {0.0f, 0.5f, 1.0f, 7.0f, -3.0f, NAN}) {
            for (float smoothing : {TM_Instruction::ms_none, TM_Instruction::ms_intro, TM_Instruction::ms_outro}) {
                std::unique_ptr<TM_MovePath> path(
                    Path(Write(c.name, c.text), TM_Instruction::ms_useCurrentTVec2, offset, smoothing, true, true));
                EXPECT_EQ(path->GetPoints().size(), c.points);
                // Out-of-range and NaN offsets must still be brought into [0, 1).
                EXPECT_GE(path->GetStartOffset(), 0.0f);
                EXPECT_LT(path->GetStartOffset(), 1.0f);
                target.SetXYZ(1, 2, 1);
                path->Initialize(&target);
                RunToEnd(*path);
                EXPECT_EQ(target.GetXYZ(), c.end);
            }
        }
    }
}

// Missing files, names outside the assets folder and an empty file all give no points and an error
// line. With no points the first Update already returns false and leaves the target where it was.
TEST_F(PathTest, UnreadableFilesGiveNoPoints)
{
    Write("empty.txt", "");
    for (char const* name : {"paths/missing.txt", "../outside.txt", "/etc/passwd", "paths/empty.txt"}) {
        // The capture spans only the constructor, where the file is read and the error printed.
        testing::internal::CaptureStderr();
        std::unique_ptr<TM_MovePath> path(Path(str(name)));
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(path->GetPoints().empty()) << name;
        // For the empty file the message reads Unable to read file. For the others it carries the
        // name as given, for example ERROR:../outside.txt, then three spaces and FILE:.
        std::string const expected = std::string(name) == "paths/empty.txt" ? "ERROR:Unable to read file   FILE:"
                                                                             : "ERROR:" + std::string(name) + "   FILE:";
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        target.SetXYZ(1, 2, 1);
        path->Initialize(&target);
        EXPECT_FALSE(path->Update(0));
        EXPECT_EQ(target.GetXYZ(), TVec3(1, 2, 1));
    }
}

// This constructor takes the points directly. The start (3, 4) equals the first point, so nothing
// moves. The start (0, 0) shifts every point by (-3, -4), taking (6, 8) to (3, 4), and the single
// segment gives the fractions 0 and 1.
TEST(PathPoints, ShiftIsSkippedForTheSentinelAndForTheFirstPoint)
{
    std::vector<TVec2> const points = {{3, 4}, {6, 8}};
    TM_MovePath same(100, points, TVec2(3, 4), false, 0, 0, TM_Instruction::ms_none, true);
    EXPECT_EQ(same.GetPoints()[1], TVec3(6, 8, 0));
    TM_MovePath moved(100, points, TVec2(0, 0), false, 0, 0, TM_Instruction::ms_none, true);
    EXPECT_EQ(moved.GetPoints()[1], TVec3(3, 4, 0));
    EXPECT_EQ(moved.GetFractions(), (std::vector<double>{0, 1}));
}

}  // namespace

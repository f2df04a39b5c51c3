// The window system with its script on a real offscreen frame: the engine's
// renderer on SDL's offscreen driver, a window manager whose frame tasks run
// the window script, and a temporary assets folder that tests fill with
// scripts and images. Time is a settable clock, so no test sleeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "nblib/assets/assetmanager.h"
#include "nblib/base/clock.h"
#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "nblib/script/task.h"
#include "nblib/window/screen.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowrenderer.h"
#include "nblib/window/windowscript.h"
#include "tests/render/imagewriters.h"
#include "tests/support/glcontext.h"

namespace e2e {

inline unsigned int gNow = 10000;
inline unsigned int Now() {
    return gNow;
}

// The window system's drawing through the engine's renderer.
struct GLWindowRenderer : TWindowRenderer {
    TRenderer* r() { return TRenderer::GetInstance(); }
    bool BeginDraw(bool keep) override { return r()->BeginDraw(keep); }
    // The frame stays in the back buffer, where the test reads it.
    void EndDraw(bool) override { r()->EndDraw(false); }
    bool BeginRenderTarget(std::shared_ptr<TTexture> const& t) override {
        return r()->BeginRenderTarget(t, TRenderer::kRenderTargetOpaque);
    }
    void EndRenderTarget() override { r()->EndRenderTarget(); }
    void PushViewport(TRect const& rect) override { r()->PushViewport(rect); }
    void PopViewport() override { r()->PopViewport(); }
    void GetViewport(TRect* rect) override { r()->GetViewport(rect); }
    void PushClippingRectangle(TURect const& rect) override { r()->PushClippingRectangle(rect); }
    void PopClippingRectangle() override { r()->PopClippingRectangle(); }
    TURect GetClippingRectangle() override { return r()->GetClippingRectangle(); }
    void FillRect(TURect const& rect, TColor const& colour) override {
        bool const started = r()->Begin2d();
        r()->FillRect(rect, colour);
        if (started) r()->End2d();
    }
    void CopyPixels(std::shared_ptr<TTexture> const& texture) override {
        if (texture) texture->CopyPixels(0, 0, nullptr, nullptr);
    }
};

// Frame tasks live in one list that the test runs.
struct TaskHost : TWindowHost {
    unsigned int Timer() override { return gNow; }
    bool IsForeground() override { return true; }
    bool GetDisplayReady() override { return true; }
    int GetCursorMode() override { return 0; }
    void Exit(int) override { ++exits; }
    void RunFrameTasks(TTask::ETaskContext context) override { tasks.DoAll(context); }
    void AdoptTask(TTask* task) override { tasks.AdoptTask(task); }
    TTaskList tasks;
    int exits = 0;
};

inline int RemoveEntry(char const* path, struct stat const*, int, struct FTW*) {
    return std::remove(path);
}

class ScriptWindowTest : public testing::Test {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    void SetUp() override {
        gNow = 10000;
        nbSetTimeSource(&Now);
        std::string pattern = std::string(P_tmpdir) + "/nbwinscript.XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        for (char const* sub : {"/assets", "/assets/scripts", "/assets/images"})
            mkdir((mRoot + sub).c_str(), 0755);
        TFile::mWorkDir = str(mRoot.c_str());

        mGL = std::make_unique<TOffscreenGL>(kWidth, kHeight);
        ASSERT_TRUE(mGL->Ready());
        mAssets = std::make_unique<TAssetManager>();
        TRenderer::GetInstance()->SetClippingRectangle(TURect{0, 0, kWidth, kHeight});
        TGLDisplayHandler::GetInstance()->SetDisplay(kWidth, kHeight, false, false, false, false);
        TRenderer::GetInstance()->SetClippingRectangle(TURect{0, 0, kWidth, kHeight});

        manager = new TWindowManager();
        manager->SetHost(&host);
        manager->SetRenderer(&renderer);
        script = new TWindowScript();
        manager->AttachWindowScript(script);
        screen = new TScreen();
        manager->SetScreen(screen);
        screen->SetWindowSize(kWidth, kHeight);
    }

    void TearDown() override {
        // The manager goes first, then the tasks that own the script.
        delete manager;
        host.tasks.DestroyAll();
        TRenderer::ShutDown();
        mAssets.reset();
        mGL.reset();
        TFile::ShutDownFileSystem();
        TFile::mWorkDir = str();
        TConfig::Clear();
        nftw(mRoot.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        nbSetTimeSource(nullptr);
    }

    // A file below the assets folder.
    void WriteAsset(std::string const& name, std::string const& text) {
        std::ofstream out(mRoot + "/assets/" + name, std::ios::binary);
        out << text;
    }
    // A PNG of one colour (r, g, b, a bytes) below the assets folder; without
    // alpha the file has no alpha channel.
    void WriteImage(std::string const& name, int width, int height, unsigned char const (&rgba)[4],
                    bool alpha = true) {
        TPngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colourType = alpha ? 6 : 2;
        for (int i = 0; i < width * height; ++i)
            spec.samples.insert(spec.samples.end(), rgba, rgba + (alpha ? 4 : 3));
        TBytes const png = MakePng(spec);
        std::ofstream out(mRoot + "/assets/" + name, std::ios::binary);
        out.write(reinterpret_cast<char const*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // Makes the files written so far visible to the engine.
    void Scan() { TFile::ScanForResources(); }

    // One frame: the frame tasks (the script among them), then the frame
    // event with its dispatch and drawing.
    void Frame() {
        gNow += 20;
        host.tasks.DoAll(TTask::kFramePass);
        TEvent e;
        e.type = TEvent::kIdle;
        manager->HandleEvent(&e);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // Draws the stack now, whatever changed.
    void Draw() {
        manager->InvalidateScreen();
        Frame();
    }

    TColor32 Pixel(int x, int y) const { return mGL->Pixel(x, y); }

    // Runs Lua text as the main coroutine: the text is the body of the
    // function handed back.
    void RunMain(std::string const& body) {
        WriteAsset("scripts/main.lua", "return function()\n" + body + "\nend\n");
        Scan();
        ASSERT_TRUE(script->RunScript(str("scripts/main.lua")));
    }
    // Lua text run in the window script, outside the coroutine.
    void Do(std::string const& text) { EXPECT_EQ(script->DoLuaString(str(text.c_str())), 0) << text; }
    str Global(char const* name) { return script->GetGlobalString(str(name)); }
    double Number(char const* name) { return script->GetGlobalNumber(str(name)); }

    std::string mRoot;
    std::unique_ptr<TOffscreenGL> mGL;
    std::unique_ptr<TAssetManager> mAssets;
    GLWindowRenderer renderer;
    TaskHost host;
    TWindowManager* manager = nullptr;
    TWindowScript* script = nullptr;
    TScreen* screen = nullptr;
};

} // namespace e2e

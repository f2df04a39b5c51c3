// TPlatform: the platform facade, the one object every engine and game class
// reaches the platform through. It owns the platform data and forwards
// almost every operation to it; its constructor is the second half of engine
// start-up and its destructor the tear-down.
#pragma once

#include <memory>

#include "nblib/base/config.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/platform/event.h"
#include "nblib/script/task.h"

class TPlatformData;
class TTexture;
class TWindowManager;
class TAssetManager;
class TStringTable;
class TSoundManager;

// Hears of the system pointer: every motion it makes over the window (in
// window coordinates; the motion of a warp is not reported) and its
// entering the window.
class TPointerListener {
public:
    virtual ~TPointerListener() {}
    virtual void PointerMoved(TPoint const& point) = 0;
    virtual void PointerEntered() = 0;
};

class TPlatform {
public:
    using ExtendedMouseEvents = ::ExtendedMouseEvents;

    // Pointer positions are in window coordinates; the only mode here.
    enum ECursorMode { kCursorWindowCoordinates = 0 };

    // Configuration keys read by constant.
    static constexpr char const* kGameName = TConfig::kGameName;
    static constexpr char const* kPublisherName = TConfig::kPublisherName;
    static constexpr char const* kGameVersion = TConfig::kGameVersion;
    static constexpr char const* kEncryptionKey = TConfig::kEncryptionKey;
    static constexpr char const* kInstallKey = TConfig::kInstallKey;
    static constexpr char const* kCheatMode = TConfig::kCheatMode;
    static constexpr char const* kComputerId = TConfig::kComputerId;
    static constexpr char const* kUTF8Mode = TConfig::kUTF8Mode;
    static constexpr char const* kVantor = TConfig::kVantor;
    static constexpr char const* kPostMetrics = TConfig::kPostMetrics;
    static constexpr char const* kNBGameHandle = TConfig::kNBGameHandle;
    static constexpr char const* kSoftwareTextureCulling = TConfig::kSoftwareTextureCulling;
    static constexpr char const* kKeepOGGUncompressed = TConfig::kKeepOGGUncompressed;
    static constexpr char const* kVerboseDebug = TConfig::kVerboseDebug;
    static constexpr char const* kOverlayWindowMouseEvents = TConfig::kOverlayWindowMouseEvents;
    static constexpr char const* kAutoMergeMask = TConfig::kAutoMergeMask;
    static constexpr char const* kTextGraphicSpriteRender = TConfig::kTextGraphicSpriteRender;
    static constexpr char const* kVsyncWindowedMode = TConfig::kVsyncWindowedMode;
    static constexpr char const* kAdjustAnimatedParticles = TConfig::kAdjustAnimatedParticles;
    static constexpr char const* kFixButtonMaskScaling = TConfig::kFixButtonMaskScaling;
    static constexpr char const* kSpriteAlwaysTestChildren = TConfig::kSpriteAlwaysTestChildren;

    // The configuration store; these work before the facade exists and after
    // it is gone.
    static str GetConfig(str key, str defaultValue) { return TConfig::GetConfig(key, defaultValue); }
    static void SetConfig(str key, str value) { TConfig::SetConfig(key, value); }
    static bool IsEnabled(str key) { return TConfig::IsEnabled(key); }

    // The facade; null before it is built and after it is destroyed.
    static TPlatform* GetInstance() { return mPlatform; }

    explicit TPlatform(TPlatformData* data);
    ~TPlatform();
    TPlatform(TPlatform const&) = delete;
    TPlatform& operator=(TPlatform const&) = delete;

    // Milliseconds since the platform data was made.
    unsigned int Timer();
    void GetEvent(TEvent* event);
    void Exit(int code);

    void AdoptTask(TTask* task);
    bool OrphanTask(TTask* task);
    TTaskList* GetTaskList();
    void AdoptTextureRefreshListener(TTask* task);
    bool OrphanTextureRefreshListener(TTask* task);

    TWindowManager* GetWindowManager();
    TAssetManager* GetAssetManager();
    TStringTable* GetStringTable();
    TSoundManager* GetSoundManager();
    bool InitSound();

    void CreateApplicationWindow();
    void SetDisplay(unsigned int width, unsigned int height, bool fullscreen);
    void GetDisplay(unsigned int* width, unsigned int* height, bool* fullscreen);
    bool SetFullscreen(bool fullscreen);
    bool IsFullscreen();
    bool IsForeground();
    bool GetDisplayReady() { return true; }
    void SetCursor(std::shared_ptr<TTexture> image, TPoint hotSpot, bool hardware);
    void ShowCursor(bool show);
    ECursorMode GetCursorMode() const;
    // The operating system's pointer, ruled by the game from the first call
    // on (the platform then leaves its visibility alone): shown or hidden
    // once, and moved to a point of the window. The motion the system
    // reports for a warp is not handed to the game.
    void ShowSystemCursor(bool show);
    void WarpCursor(TPoint point);
    // Not owned; null stops the reports.
    void SetPointerListener(TPointerListener* listener);
    void SetWindowTitle(str title);
    void OpenBrowser(char const* url);
    bool StringToClipboard(str text);
    str StringFromClipboard();
    void GenerateGUID(long* words);

    // Registers the built-in files (the default cursor image) unless a
    // resource of the same name exists; the resource scan runs it first.
    static void RegisterFiles();

    TPlatformData* GetPlatformData() { return mData; }

private:
    void Construct(TPlatformData* data);

    static TPlatform* mPlatform;

    TPlatformData* mData = nullptr;
    // Tasks that asked to hear when textures must be made again. This
    // platform never loses its drawing context, so the list is never run;
    // what is still in it goes with the facade, last of all.
    TTaskList mTextureRefreshListeners;
    bool mScreenMade = false; // the first SetDisplay made the root screen
};

// The text of a string id in the program's string table; the id itself
// when there is no platform or no table.
str nbLocalisedText(str const& id);
